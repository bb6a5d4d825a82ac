/*
 * Checks the meshes, sample records and cameras that the simulated host offers to shading code.
 * Tests build geometry through the C++ services, then read it back through the C tables, where
 * meshInfo or layerMesh hands out a mesh record that the caller has to destroy. The service counts
 * records and calls, which lets the tests check for leaks, for reads that overlap and for code
 * that should read no mesh. Sample records and camera angles are compared with values worked out
 * by hand.
 */
#include "simhost/Meshes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "hostapi/items.h"
#include "simhost/Access.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"

namespace {

class MeshesTest : public ::testing::Test {
 protected:
  // Has to stay the first member: the two references below are initialised from it, and members
  // are built in the order they are declared.
  simhost::Host host;
  simhost::Scene& scene = host.service<simhost::Scene>();
  simhost::Meshes& meshes = host.service<simhost::Meshes>();
  LWObjectInfo* info = nullptr;
  void SetUp() override { info = static_cast<LWObjectInfo*>(simhost::Host::globalLookup(hostapi::kObjectInfoGlobal, 0)); }
};

// The quad and the triangle share corners a, c and d. In the map, a has a value of its own plus
// another for the triangle, c has one for the triangle only, and b and d have none.
TEST_F(MeshesTest, ValuesContinuousPerPolygonAndNone) {
  LWItemID obj = scene.addObject("Plane", "", "Plane");
  auto* a = meshes.addVertex(obj, {0, 0, 0});
  auto* b = meshes.addVertex(obj, {1, 0, 0});
  auto* c = meshes.addVertex(obj, {1, 1, 0});
  auto* d = meshes.addVertex(obj, {0, 1, 0});
  auto* quad = meshes.addPolygon(obj, {a, b, c, d}, "Floor");
  auto* tri = meshes.addPolygon(obj, {a, c, d});
  meshes.addVMap(obj, hostapi::kTextureVMap, "uv", 2);
  meshes.setValue(obj, hostapi::kTextureVMap, "uv", a, {0.1f, 0.2f});
  meshes.setPolygonValue(obj, hostapi::kTextureVMap, "uv", a, tri, {0.7f, 0.8f});
  meshes.setPolygonValue(obj, hostapi::kTextureVMap, "uv", c, tri, {0.5f, 0.5f});

  HostMesh* m = info->meshInfo(obj, 1);
  ASSERT_NE(m, nullptr);
  // The second argument of meshInfo is what the service notes here.
  EXPECT_EQ(meshes.counters().lastFrozen, 1);
  EXPECT_EQ(m->polSize(m, quad), 4);
  EXPECT_EQ(m->polSize(m, tri), 3);
  EXPECT_EQ(m->polVertex(m, tri, 1), c);
  // Corner indices run from 0 to 2 in a triangle; one past the end answers null.
  EXPECT_EQ(m->polVertex(m, tri, 3), nullptr);
  EXPECT_STREQ(m->polygonTag(m, quad, hostapi::kSurfaceTag), "Floor");
  float p[3];
  m->basePosition(m, c, p);
  EXPECT_EQ(p[1], 1.0f);
  float uv[2] = {-1, -1};
  EXPECT_EQ(m->pntVGet(m, a, uv), 0) << "nothing selected";
  EXPECT_EQ(m->pntVLookup(m, hostapi::kTextureVMap, "other"), nullptr);
  // Selecting returns the map's dimension, 2, and the reads that follow use the selected map.
  EXPECT_EQ(m->pntVSelect(m, m->pntVLookup(m, hostapi::kTextureVMap, "uv")), 2);
  EXPECT_EQ(m->pntVGet(m, a, uv), 1);
  EXPECT_EQ(uv[1], 0.2f);
  EXPECT_EQ(m->pntVPGet(m, a, tri, uv), 1);
  EXPECT_EQ(uv[0], 0.7f);
  EXPECT_EQ(m->pntVPGet(m, a, quad, uv), 0) << "per-polygon values belong to their polygon";
  EXPECT_EQ(m->pntVGet(m, c, uv), 0) << "only a per-polygon value";
  EXPECT_EQ(m->pntVGet(m, b, uv), 0) << "no value at all";
  // A record keeps the mesh it was handed.
  meshes.setValue(obj, hostapi::kTextureVMap, "uv", b, {1, 1});
  // Vertex b got its value after the record was made, so the record still finds none.
  EXPECT_EQ(m->pntVGet(m, b, uv), 0);
  // A copy, so the figures stay put while the record is destroyed below.
  const simhost::Meshes::Counters n = meshes.counters();
  EXPECT_EQ(n.meshInfo, 1);
  EXPECT_EQ(n.pntVGet, 4);
  EXPECT_EQ(n.pntVPGet, 2);
  EXPECT_EQ(n.maxConcurrent, 1);
  m->destroy(m);
  EXPECT_EQ(meshes.liveRecords(), 0);
  EXPECT_EQ(meshes.counters().destroyed, 1);

  LWItemID bare = scene.addObject("Null", "", "Null");
  EXPECT_EQ(info->meshInfo(bare, 1), nullptr) << "an object without a mesh";
  EXPECT_THROW(meshes.addPolygon(bare, {a}), std::invalid_argument);
}

TEST_F(MeshesTest, ObjectsOfSeveralLayers) {
  const auto& of = *static_cast<LWObjectFuncs*>(simhost::Host::globalLookup(hostapi::kObjectFuncsGlobal, 0));
  scene.addObject("Empty", "Empty.lwo", "Empty");
  LWItemID obj = scene.addObject("Box", "Box.lwo", "Box");
  auto* v0 = meshes.addVertex(obj, {0, 0, 0});
  auto* v3 = meshes.addVertex(simhost::Meshes::layer(obj, 3), {3, 3, 3});
  meshes.addPolygon(simhost::Meshes::layer(obj, 3), {v3}, "Skin");
  // A polygon may only use vertices of its own layer; v0 belongs to layer 0.
  EXPECT_THROW(meshes.addPolygon(simhost::Meshes::layer(obj, 3), {v0}), std::invalid_argument);
  // The object without geometry still counts one layer, yet has no mesh there.
  EXPECT_EQ(of.layerCount(0), 1);
  EXPECT_EQ(of.hasLayer(0, 0), 0);
  EXPECT_EQ(of.layerMesh(0, 0), nullptr);
  // The count is the highest layer number plus one, so it includes the gaps at 1 and 2, for which
  // hasLayer answers 0.
  EXPECT_EQ(of.layerCount(1), 4);
  EXPECT_EQ(of.layerCount(2), 0) << "no such object";
  for (int n = 0; n < 4; ++n) EXPECT_EQ(of.hasLayer(1, n), n == 0 || n == 3 ? 1 : 0) << n;
  HostMesh* m = of.layerMesh(1, 3);
  ASSERT_NE(m, nullptr);
  float p[3] = {};
  m->basePosition(m, v3, p);
  EXPECT_EQ(p[0], 3.0f);
  // Layer 0 is the object item's own mesh.
  EXPECT_EQ(meshes.vertices(simhost::Meshes::layer(obj, 0)), std::vector<st_GCoreVertex*>{v0});
  m->destroy(m);
  EXPECT_EQ(meshes.liveRecords(), 0);
}

TEST_F(MeshesTest, OverlappingReadsAreCounted) {
  LWItemID obj = scene.addObject("Plane", "", "Plane");
  auto* a = meshes.addVertex(obj, {0, 0, 0});
  auto* tri = meshes.addPolygon(obj, {a, a, a});
  // Whether two readers meet inside a call depends on scheduling; on a loaded machine one
  // round may run its threads one after the other, so rounds repeat until they overlap.
  for (int round = 0; round < 200 && meshes.counters().maxConcurrent < 2; ++round) {
    // Holds the threads back until all four have been started, which makes overlapping reads
    // likely.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        // The record is fetched before the wait, so after the start signal the threads go straight
        // to reading. Each destroys its own record, which the final count of live records relies
        // on.
        HostMesh* m = info->meshInfo(obj, 1);
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 20000; ++i) m->polSize(m, tri);
        m->destroy(m);
      });
    go = true;
    for (auto& t : threads) t.join();
  }
  EXPECT_GT(meshes.counters().maxConcurrent, 1) << "unserialised readers overlap";
  EXPECT_EQ(meshes.liveRecords(), 0);
}

TEST_F(MeshesTest, SampleRecordsOnAPolygon) {
  LWItemID obj = scene.addObject("Plane", "", "Plane");
  scene.setPosition(obj, {10, 0, 0});
  auto* a = meshes.addVertex(obj, {0, 0, 0});
  auto* b = meshes.addVertex(obj, {2, 0, 0});
  auto* c = meshes.addVertex(obj, {2, 2, 0});
  auto* tri = meshes.addPolygon(obj, {a, b, c});
  // Clears what the setup may have counted, so the zero checked below concerns the filling of the
  // record alone.
  meshes.resetCounters();
  const LWShaderAccess s = simhost::shaderAccess({obj, tri, {0.5f, 0.25f, 0.25f, 0.0f}, 3});
  EXPECT_EQ(s.objectID, obj);
  EXPECT_EQ(s.polygon, tri);
  EXPECT_EQ(s.verts[2], c);
  EXPECT_EQ(s.verts[3], nullptr) << "a triangle fills three slots";
  EXPECT_EQ(s.weights[3], 0.0f);
  EXPECT_EQ(s.vertsWPos[1][0], 12.0f);
  // The weighted corners give x = 0.5*0 + 0.25*2 + 0.25*2 = 1 and y = 0.25*2 = 0.5. World values
  // add the object's position, so x becomes 11 there.
  EXPECT_DOUBLE_EQ(s.objectPos[0], 1.0);
  EXPECT_DOUBLE_EQ(s.objectPos[1], 0.5);
  EXPECT_DOUBLE_EQ(s.worldPos[0], 11.0);
  EXPECT_EQ(s.threadNumber, 3);
  EXPECT_EQ(meshes.counters().meshInfo, 0) << "filling a record reads no mesh";
  // With the whole weight on the first corner the sample sits on a, at the object's position.
  const LWNodalAccess n = simhost::nodalAccess({obj, tri, {1, 0, 0, 0}, 1});
  EXPECT_EQ(n.worldPos[0], 10.0);
  EXPECT_THROW(simhost::shaderAccess({obj, nullptr}), std::invalid_argument);
}

TEST_F(MeshesTest, AnimatedCamera) {
  LWItemID cam = scene.addItem(hostapi::kCameraItem, "Camera");
  // Value first, then time: zoom goes from 1 at time 0 to 3 at time 2, so time 1 reads 2.
  scene.setZoomFactor(cam, 1.0, 0.0);
  scene.setZoomFactor(cam, 3.0, 2.0);
  scene.setPixelAspect(cam, 2.0, 0.0);
  scene.setResolution(cam, 200, 100);
  auto* ci = static_cast<LWCameraInfo*>(simhost::Host::globalLookup(hostapi::kCameraInfoGlobal, 0));
  EXPECT_EQ(ci->zoomFactor(cam, 1.0), 2.0);
  double h = 0, v = 0;
  ci->fovAngles(cam, 2.0, &h, &v);
  EXPECT_NEAR(std::tan(v / 2), 1.0 / 3, 1e-12);
  // The vertical half angle has the tangent 1/zoom; the horizontal one is wider by width * pixel
  // aspect / height, here 400/100, which gives 4/3 at zoom 3.
  EXPECT_NEAR(std::tan(h / 2), 200 * 2.0 / (100 * 3.0), 1e-12);
  // A single key holds at later times as well.
  EXPECT_EQ(ci->pixelAspect(cam, 5.0), 2.0);
  scene.setResolution(cam, 200, 0);
  ci->fovAngles(cam, 0.0, &h, &v);
  EXPECT_EQ(h, 0.0) << "no frame height: no field of view";
}

}  // namespace
