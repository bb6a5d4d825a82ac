/*
 * Tests the UV projection on a small flat grid whose map values are simple fractions, so that
 * expected results can be worked out by hand. The fixture builds the grid and selects the
 * projection. Each test then makes a shader or node access naming an object, a polygon, weights
 * and a thread number, and samples through it. Mesh reads are kept in a cache per thread number,
 * so many tests switch that number to get a fresh read, or keep it and check that the read counter
 * stands still. Clones made for node samples work on the same caches as their source.
 */
#include "mapping/UVProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "MappingFixture.h"
#include "simhost/Access.h"

namespace {

class UVMapping : public Placement {
 protected:
  // The base SetUp has to run first, because the scene, meshes and texture used here come from the
  // base fixtures.
  void SetUp() override {
    Placement::SetUp();
    object = scene().addObject("Grid", "/o/grid.lwo", "Grid");
    // With "other" added first, "uv" is not the first texture map. A projection that took the
    // first map instead of the named one would find no values on this grid.
    scene().addVMap(hostapi::kTextureVMap, "other");
    scene().addVMap(hostapi::kTextureVMap, "uv");
    meshes().addVMap(object, hostapi::kTextureVMap, "uv", 2);
    // A grid of n x n unit quads in the XY plane; vertex (i, j) has the UV (i / n, j / n).
    for (int j = 0; j <= kN; ++j)
      for (int i = 0; i <= kN; ++i) {
        st_GCoreVertex* v = meshes().addVertex(object, {float(i), float(j), 0});
        // With kN = 4, vertex (3, 1) gets the UV (0.75, 0.25). These are exact in float, which
        // keeps the expected results simple.
        meshes().setValue(object, hostapi::kTextureVMap, "uv", v, {float(i) / kN, float(j) / kN});
        grid.push_back(v);
      }
    // Quad (i, j) lands at index j * kN + i, so quads[5] is the one at (1, 1). Its corners start
    // at the lower left and go round by the lower right. The weights of an access follow this same
    // order.
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i)
        quads.push_back(meshes().addPolygon(object, {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)}));
    texture->setUVMapName("uv");
    use(Texture::UV);
  }
  // Rows hold kN + 1 vertices, one more than the quads in a row: vertex(1, 2) is grid[2 * 5 + 1],
  // entry 11. It relies on SetUp pushing the vertices row by row.
  st_GCoreVertex* vertex(int i, int j) { return grid[static_cast<std::size_t>(j * (kN + 1) + i)]; }
  // The cast holds only while the UV projection is the selected one. Fetch it anew after the
  // texture's projection has been changed.
  UVProjection& uv() { return static_cast<UVProjection&>(projection()); }
  bool sample(const LWShaderAccess& a, SpotGeometry& s) {
    double w = 0;
    return projection().Evaluate(&a, s, w);
  }

  static constexpr int kN = 4;
  LWItemID object = nullptr;
  std::vector<st_GCoreVertex*> grid;
  std::vector<st_GCorePolygon*> quads;
};

TEST_F(UVMapping, WeightsOverAUnitSquare) {
  ASSERT_STREQ(uv().getUVMapName(), "uv");
  meshes().resetCounters();
  const LWShaderAccess a = simhost::shaderAccess({object, quads[0]});
  SpotGeometry s(0.1);
  ASSERT_TRUE(sample(a, s));
  EXPECT_DOUBLE_EQ(s.uv.u, 0.5 * 1 / kN * 1);  // wrapped: 0.125 stays
  // The corners have v = 0, 0, 0.25 and 0.25, and their even blend is 0.125. The projection's v
  // runs against the map's, hence 1 - 0.125 = 0.875.
  EXPECT_DOUBLE_EQ(s.uv.v, 1 - 0.125);
  EXPECT_NEAR(s.UTangent.x, 1, 1e-12);
  EXPECT_NEAR(s.VTangent.y, 1, 1e-12) << "towards growing map v";
  EXPECT_NEAR(s.UScale, 0.25 * 0.5 / std::sqrt(0.5), 1e-7);
  EXPECT_EQ(s.spotSize, 0.1);
  // The map of the whole square on one quad: u = v = 0.5.
  meshes().setValue(object, hostapi::kTextureVMap, "uv", vertex(0, 0), {0, 0});
  meshes().setValue(object, hostapi::kTextureVMap, "uv", vertex(1, 0), {1, 0});
  meshes().setValue(object, hostapi::kTextureVMap, "uv", vertex(1, 1), {1, 1});
  meshes().setValue(object, hostapi::kTextureVMap, "uv", vertex(0, 1), {0, 1});
  LWShaderAccess b = a;
  b.threadNumber = 1;  // a cache that has not read the quad yet
  SpotGeometry t(0.1);
  ASSERT_TRUE(sample(b, t));
  EXPECT_DOUBLE_EQ(t.uv.u, 0.5);
  EXPECT_DOUBLE_EQ(t.uv.v, 0.5);
  EXPECT_EQ(meshes().counters().maxConcurrent, 1);
  EXPECT_EQ(meshes().liveRecords(), 0) << "every mesh is given back";
  EXPECT_EQ(meshes().counters().lastFrozen, 1);
}

TEST_F(UVMapping, OneVertexAndThePolygonsOwnValue) {
  meshes().setValue(object, hostapi::kTextureVMap, "uv", vertex(0, 0), {0.2f, 0.3f});
  // The vertex's own value stays (0.25, 0), so the 0.6 expected further down can only come from
  // the value stored for this polygon.
  meshes().setPolygonValue(object, hostapi::kTextureVMap, "uv", vertex(1, 0), quads[0], {0.6f, 0.9f});
  texture->setTiling(0, 0);  // no wrapping: the values as the map gives them
  texture->NewTime(0);
  LWShaderAccess a = simhost::shaderAccess({object, quads[0], {1, 0, 0, 0}});
  SpotGeometry s(0.1);
  ASSERT_TRUE(sample(a, s));
  // A weight of 1 passes the map's float through unchanged, so exact equality holds. The expected
  // value is 0.2f widened to double, which differs from the double 0.2.
  EXPECT_EQ(s.uv.u, double(0.2f));
  EXPECT_EQ(s.uv.v, 1 - double(0.3f));
  EXPECT_EQ(s.UScale, 0.0) << "a sample on a vertex: finite scales, no 0 / 0";
  EXPECT_TRUE(std::isfinite(s.UTangent.x) && std::isfinite(s.VTangent.y));
  a.threadNumber = 2;
  a.weights[0] = 0;
  a.weights[1] = 1;
  SpotGeometry t(0.1);
  ASSERT_TRUE(sample(a, t));
  EXPECT_EQ(t.uv.u, double(0.6f)) << "the value on this polygon wins";
}

TEST_F(UVMapping, OneMeshReadPerPolygonAndThread) {
  meshes().resetCounters();
  for (int k = 0; k < 2; ++k) {
    SpotGeometry s(0.1);
    ASSERT_TRUE(sample(simhost::shaderAccess({object, quads[1], {0.7f, 0.1f, 0.1f, 0.1f}}), s));
  }
  EXPECT_EQ(meshes().counters().meshInfo, 1);
  // A clone made for one node sample finds the thread's cache already filled.
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  LWNodalAccess n = simhost::nodalAccess({object, quads[1]});
  SpotGeometry s(0.1);
  ASSERT_TRUE(clone->Evaluate(&n, s));
  EXPECT_EQ(meshes().counters().meshInfo, 1);
  SpotGeometry t(0.1);
  // Another polygon on the same thread is not in the cache yet, so this sample costs the second
  // mesh read.
  ASSERT_TRUE(sample(simhost::shaderAccess({object, quads[2]}), t));
  EXPECT_EQ(meshes().counters().meshInfo, 2);
}

TEST_F(UVMapping, ACloneSharesTheNameAndLooksUpNoGlobal) {
  // A node copies the projection for every sample, on every render thread. The
  // thread's cache holds the polygon already: no mesh is read.
  SpotGeometry first(0.1);
  ASSERT_TRUE(sample(simhost::shaderAccess({object, quads[1]}), first));
  const std::size_t before = host.lookupLog().size();
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  const auto& copy = static_cast<const UVProjection&>(*clone);
  EXPECT_EQ(copy.getUVMapName(), uv().getUVMapName());  // the same text, not a copy
  LWNodalAccess n = simhost::nodalAccess({object, quads[1]});
  SpotGeometry s(0.1);
  EXPECT_TRUE(clone->Evaluate(&n, s));
  // The clone is destroyed before the log is compared, so a lookup made by its destructor would be
  // counted too.
  clone.reset();
  EXPECT_EQ(host.lookupLog().size(), before);
}

TEST_F(UVMapping, NoSample) {
  SpotGeometry s(0.1);
  LWShaderAccess a = simhost::shaderAccess({object, quads[0]});
  // This access works as it stands. The copies made from it below differ in one field, which is
  // then what makes their sample fail.
  ASSERT_TRUE(sample(a, s));
  meshes().resetCounters();
  LWShaderAccess hidden = a;
  hidden.objectID = reinterpret_cast<LWItemID>(0x10007FFF);
  EXPECT_FALSE(sample(hidden, s));
  EXPECT_EQ(meshes().counters().meshInfo, 0) << "no mesh read";
  // A vertex of the access that the polygon does not have.
  LWShaderAccess stray = a;
  // Vertex (4, 4) is the far corner of the grid and belongs to the last quad alone, while quads[0]
  // has (1, 1) in this slot.
  stray.verts[2] = vertex(4, 4);
  EXPECT_FALSE(sample(stray, s));
  // A vertex without a value.
  meshes().addVMap(object, hostapi::kTextureVMap, "sparse", 2);
  scene().addVMap(hostapi::kTextureVMap, "sparse");
  meshes().setValue(object, hostapi::kTextureVMap, "sparse", vertex(0, 0), {0, 0});
  texture->setUVMapName("sparse");
  texture->NewTime(0);
  // One corner of quads[0] has a value in "sparse", but all four carry weight, so the sample
  // cannot be blended. Thread 3 has not been used in this test before.
  EXPECT_FALSE(sample(simhost::shaderAccess({object, quads[0], {0.25f, 0.25f, 0.25f, 0.25f}, 3}), s));
  // A polygon without any value: every sample on it fails.
  EXPECT_FALSE(sample(simhost::shaderAccess({object, quads[5], {1, 0, 0, 0}, 3}), s));
  // An object without a mesh.
  LWItemID bare = scene().addObject("Null", "", "Null");
  LWShaderAccess none = a;
  none.objectID = bare;
  EXPECT_FALSE(sample(none, s));
  // No map chosen: index 0 after NewTime, whatever the name was.
  texture->setUVMapName("");
  texture->NewTime(0);
  EXPECT_EQ(uv().getUVMapName(), nullptr);
  EXPECT_FALSE(sample(a, s));
  // The texture layer's entry never samples.
  const double sizes[3] = {1, 1, 1};
  EXPECT_FALSE(projection().Evaluate(TextureProjection::Point{}, TextureProjection::Point{}, 0, sizes, s));
  // Nor does the modeller.
  texture->setUVMapName("uv");
  texture->NewTime(0);
  host.setSystemID(simhost::Host::kModeler);
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  EXPECT_FALSE(sample(a, s));
}

TEST_F(UVMapping, TrianglesAndWeightsOfZero) {
  st_GCorePolygon* tri = meshes().addPolygon(object, {vertex(0, 0), vertex(1, 0), vertex(1, 1)});
  // The fourth weight belongs to a slot without a vertex. The other three already add up to 1,
  // giving u = 0.5 * 0 + 0.25 * 0.25 + 0.25 * 0.25 = 0.125. Scaling by the sum of all four, 1.25,
  // would give 0.1.
  LWShaderAccess a = simhost::shaderAccess({object, tri, {0.5f, 0.25f, 0.25f, 0.25f}});
  ASSERT_EQ(a.verts[3], nullptr);
  SpotGeometry s(0.1);
  ASSERT_TRUE(sample(a, s)) << "the empty fourth slot takes no part";
  EXPECT_DOUBLE_EQ(s.uv.u, double(0.25f * 0.25f) + double(0.25f * 0.25f));
  // A weight of 0 on a vertex the cache never read is left out too.
  LWShaderAccess b = simhost::shaderAccess({object, quads[0], {0.5f, 0.5f, 0.0f, 0.0f}});
  // The same foreign vertex makes a sample fail when it carries weight, as NoSample shows. Here
  // its weight is 0.
  b.verts[3] = vertex(4, 4);
  EXPECT_TRUE(sample(b, s));
}

TEST_F(UVMapping, CachesPerRenderThread) {
  scene().setRenderThreads(4);
  texture->NewTime(0);
  const std::size_t n = static_cast<std::size_t>(std::max(4, hkit::LightWave::GetNumCores()));
  ASSERT_EQ(uv().ownCaches()->size(), n) << "the larger of render threads and processors";
  scene().setRenderThreads(static_cast<int>(n) + 3);
  texture->NewTime(0);
  EXPECT_EQ(uv().ownCaches()->size(), n + 3);
  // A thread number past the caches: no sample, reported once per frame.
  LWShaderAccess a = simhost::shaderAccess({object, quads[0], {0.25f, 0.25f, 0.25f, 0.25f}, static_cast<int>(n + 3)});
  SpotGeometry s(0.1);
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(sample(a, s));
  a.threadNumber = -1;
  EXPECT_FALSE(sample(a, s));
  // Six samples have failed by now, five past the end and one with a negative number, and they
  // share one message. The next NewTime allows one more.
  EXPECT_EQ(messages().ofKind("error").size(), 1u);
  texture->NewTime(1);
  EXPECT_FALSE(sample(a, s));
  EXPECT_EQ(messages().ofKind("error").size(), 2u);
}

TEST_F(UVMapping, CopiesShareTheCachesAndOutliveTheirSource) {
  const simhost::LookupCounts before = host.lookups(ZANTOCORE_GLOBAL);
  std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
  auto* copy = static_cast<UVProjection*>(clone.get());
  EXPECT_EQ(copy->cachesInUse(), uv().cachesInUse());
  // Only the source reports caches as its own; the copy just uses them. They must still survive
  // the source, which is replaced further down.
  EXPECT_EQ(copy->ownCaches(), nullptr);
  EXPECT_EQ(copy->coreServices(), uv().coreServices());
  const simhost::LookupCounts after = host.lookups(ZANTOCORE_GLOBAL);
  EXPECT_EQ(after.transient + after.acquire, before.transient + before.acquire) << "a copy looks up no core table";
  LWNodalAccess n = simhost::nodalAccess({object, quads[3]});
  texture->SetProjection(Texture::Planar);  // the source goes
  SpotGeometry s(0.1);
  EXPECT_TRUE(copy->Evaluate(&n, s)) << "the caches live as long as a copy";
}

TEST_F(UVMapping, ManyThreadsGiveTheSerialResults) {
  constexpr int kThreads = 8;
  scene().setRenderThreads(kThreads);
  texture->NewTime(0);
  // Every thread walks all quads in its own order with its own thread number.
  std::vector<LWShaderAccess> samples;
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < 64; ++k) {
      // As 7 and 16 have no common factor, the 64 steps of a thread visit each of the 16 quads
      // four times. The t * 3 shifts the start: thread 1 goes 3, 10, 1 and so on.
      const std::size_t q = static_cast<std::size_t>((k * 7 + t * 3) % (kN * kN));
      // w takes the values 0.1, 0.3, 0.5, 0.7 and 0.9. The rest is split in half, quarter and
      // quarter, so the weights add up to 1: 0.5 gives 0.5, 0.25, 0.125, 0.125.
      const float w = 0.1f + 0.8f * float(k % 5) / 4;
      samples.push_back(simhost::shaderAccess({object, quads[q], {w, (1 - w) / 2, (1 - w) / 4, (1 - w) / 4}, t}));
    }
  auto run = [&](const LWShaderAccess& a) {
    SpotGeometry s(0.01);
    double w;
    const bool ok = projection().Evaluate(&a, s, w);
    return std::vector<double>{double(ok), s.uv.u, s.uv.v, s.UScale, s.VScale, s.UTangent.x, s.VTangent.y};
  };
  // The parallel results get their full size up front, so that threads can store into separate
  // elements without the vector ever growing.
  std::vector<std::vector<double>> serial, parallel(samples.size());
  for (const auto& a : samples) serial.push_back(run(a));
  texture->NewTime(0);
  // A node's clone per sample on every other sample, as the nodes evaluate.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Samples were pushed thread by thread, 64 each, so this slice holds exactly those carrying
      // thread number t. No two threads share a number, nor an element of the results.
      for (std::size_t i = static_cast<std::size_t>(t) * 64; i < static_cast<std::size_t>(t + 1) * 64; ++i) {
        if (i % 2) {
          parallel[i] = run(samples[i]);
        } else {
          std::unique_ptr<TextureProjection> clone(texture->GetProjectionClone());
          LWNodalAccess n{};
          const LWShaderAccess& a = samples[i];
          // Shader and node accesses are different structures, so the sample is carried over field
          // by field. Fields not copied stay zero from the initialisation above.
          std::copy(std::begin(a.worldPos), std::end(a.worldPos), n.worldPos);
          n.objectID = a.objectID;
          n.polygon = a.polygon;
          std::copy(std::begin(a.verts), std::end(a.verts), n.verts);
          std::copy(std::begin(a.weights), std::end(a.weights), n.weights);
          for (int v = 0; v < 4; ++v) std::copy(a.vertsWPos[v], a.vertsWPos[v] + 3, n.vertsWPos[v]);
          n.threadNumber = a.threadNumber;
          SpotGeometry s(0.01);
          const bool ok = clone->Evaluate(&n, s);
          parallel[i] = {double(ok), s.uv.u, s.uv.v, s.UScale, s.VScale, s.UTangent.x, s.VTangent.y};
        }
      }
    });
  for (auto& t : threads) t.join();
  // The comparison is exact, without tolerance: neither the order of the threads nor the way
  // through a clone may change a single value.
  EXPECT_EQ(parallel, serial);
  EXPECT_EQ(meshes().counters().maxConcurrent, 1) << "mesh reads never overlap";
}

}  // namespace
