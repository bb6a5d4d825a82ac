// Host textures, meshes and the camera transform over the simulated host.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "framework/LightWave.h"
#include "framework/MeshInfo.h"
#include "framework/ObjectInfo.h"
#include "framework/Texture.h"
#include "framework/World2Screen.h"
#include "simhost/Host.h"
#include "simhost/Meshes.h"
#include "simhost/Scene.h"
#include "simhost/Textures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each test gets its own fixture object, hence a fresh host, and starts out activated as Layout.
class HostGeometry : public ::testing::Test {
 protected:
  void SetUp() override { activate(simhost::Host::kLayout); }
  // The system id has to be set before SetSuperGlobal, because activation is the moment the
  // framework reads it. A test that wants the modeller calls this again instead of only changing
  // the id.
  void activate(std::uint32_t system) {
    host.setSystemID(system);
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  }
  simhost::Scene& scene() { return host.service<simhost::Scene>(); }
  simhost::Meshes& meshes() { return host.service<simhost::Meshes>(); }
  simhost::Host host;
};

// ---- camera transform ----

TEST_F(HostGeometry, MatrixRowsOfACamera) {
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setPosition(cam, {1, 2, -5});
  scene().setZoomFactor(cam, 2.0);
  // Points multiply this matrix as row vectors, so row 3 is the translation and column 3 yields w.
  // Here w = 0.5 * z + 2.5, half the depth in front of the camera at z = -5, and dividing by it
  // applies the zoom of 2.
  const hkit::Matrix4x4<double> m = hkit::getWorld2Screen(cam, 0.0);
  // At rest right is +X, up +Y, forward +Z; d = -2, k = -0.5.
  const double expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0.5}, {-1, -2, -2 - (-5), ((-5) - (-2)) * -0.5 + 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], expected[r][c]) << r << "," << c;
  EXPECT_EQ(hkit::getWorld2Screen(0.0), m) << "the render camera";
  // A point in the camera's plane (w = 0) is mapped without the division.
  double out[2];
  // The translation gives x = 1.2 - 1 = 0.2 and y = 2.4 - 2 = 0.4, while w = 0.5 * -5 + 2.5 = 0.
  // Used undivided, they land at 0.6 and 0.3.
  ASSERT_TRUE(hkit::World2Screen({1.2, 2.4, -5}, out, m, 1.0));
  EXPECT_NEAR(out[0], 0.2 * 0.5 + 0.5, 1e-12);
  EXPECT_NEAR(out[1], 0.4 * -0.5 + 0.5, 1e-12);
}

struct ScreenCase {
  const char* what;
  hkit::Point3<double> camera;  // point in camera coordinates
  double zoom, aspect;
  // Expected screen position as fractions with the centre at 0.5 and v growing downward: u = 0.5 +
  // 0.5 * zoom * x / (z * aspect) and v = 0.5 - 0.5 * zoom * y / z.
  double u, v;
};

// Behind the camera the signs of offset and depth cancel: -1 / -2 = 0.5, the same as for {1, 1,
// 2}, so both rows expect 0.75, 0.25. With aspect 2 only the horizontal 0.25 is halved, giving
// 0.625.
const ScreenCase kScreenCases[] = {
    {"straight ahead, near", {0, 0, 0.5}, 1, 1, 0.5, 0.5},
    {"straight ahead, far", {0, 0, 1000}, 3.2, 1.5, 0.5, 0.5},
    {"up and to the right", {1, 1, 2}, 1, 1, 0.75, 0.25},
    {"behind the camera: as its reflection", {-1, -1, -2}, 1, 1, 0.75, 0.25},
    {"aspect divides the horizontal offset only", {1, 1, 2}, 1, 2, 0.625, 0.25},
    {"zoom magnifies", {1, -1, 4}, 2, 1, 0.75, 0.75},
};

TEST_F(HostGeometry, PointsProjectThroughACamera) {
  // A turned and moved camera: the table's camera coordinates are placed in the world
  // along its axes, so the case shows the whole road from world to screen.
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setPosition(cam, {3, -1, 2});
  // A quarter turn in radians. kPi / 2 is rounded, so the results are compared with a tolerance.
  scene().setRotation(cam, {kPi / 2, 0, 0});
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.what);
    // The zoom is part of the matrix, so the matrix has to be fetched anew after this call in each
    // round.
    scene().setZoomFactor(cam, c.zoom);
    const simhost::Vec3 w = scene().toWorld(cam, {c.camera.x, c.camera.y, c.camera.z}, 0);
    // No case expects -1, so an output that was never written fails the checks.
    double out[2] = {-1, -1};
    ASSERT_TRUE(hkit::World2Screen({w[0], w[1], w[2]}, out, hkit::getWorld2Screen(cam, 0.0), c.aspect));
    EXPECT_NEAR(out[0], c.u, 1e-12);
    EXPECT_NEAR(out[1], c.v, 1e-12);
    double viaCamera[2];
    // The overload taking a camera and a time must agree with the matrix route to the last bit,
    // hence EXPECT_EQ.
    ASSERT_TRUE(hkit::World2Screen({w[0], w[1], w[2]}, viaCamera, cam, 0.0, c.aspect));
    EXPECT_EQ(viaCamera[0], out[0]);
  }
}

TEST_F(HostGeometry, CameraAtATime) {
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setPosition(cam, {0, 0, 0}, 0.0);
  scene().setPosition(cam, {2, 0, 0}, 1.0);
  scene().setZoomFactor(cam, 1.0, 0.0);
  scene().setZoomFactor(cam, 3.0, 1.0);
  double out[2];
  // At time 1 the camera stands at x = 2 with zoom 3, so the point is straight ahead horizontally
  // and v = 0.5 - 0.75 = -0.25. Positions off the screen are returned unclamped.
  ASSERT_TRUE(hkit::World2Screen({2, 1, 2}, out, hkit::getWorld2Screen(cam, 1.0), 1.0));
  EXPECT_DOUBLE_EQ(out[0], 0.5);
  EXPECT_DOUBLE_EQ(out[1], 0.5 - 0.5 * 3 * 1 / 2);
  // At time 0 the camera is at the origin with zoom 1: u = 0.5 + 0.5 * 2 / 2 = 1 and v = 0.5 - 0.5
  // * 1 / 2 = 0.25.
  ASSERT_TRUE(hkit::World2Screen({2, 1, 2}, out, hkit::getWorld2Screen(cam, 0.0), 1.0));
  EXPECT_DOUBLE_EQ(out[0], 1.0);
  EXPECT_DOUBLE_EQ(out[1], 0.25);
}

TEST_F(HostGeometry, TheModellerHasNoCameraTransform) {
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  // Moved off the origin, so a matrix built from this camera would show a translation and could
  // not pass for the identity.
  scene().setPosition(cam, {1, 2, 3});
  activate(simhost::Host::kModeler);
  EXPECT_EQ(hkit::getWorld2Screen(cam, 0.0), hkit::Matrix4x4<double>::identity());
  // On failure World2Screen leaves the output alone; the sevens must survive both calls.
  double out[2] = {7, 7};
  EXPECT_FALSE(hkit::World2Screen({0, 0, 1}, out, hkit::Matrix4x4<double>::identity(), 1.0));
  EXPECT_FALSE(hkit::World2Screen({0, 0, 1}, out, 0.0));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 7);
}

TEST_F(HostGeometry, ProjectingIsSafeFromManyThreads) {
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setPosition(cam, {0.5, 0, -3});
  const hkit::Matrix4x4<double> m = hkit::getWorld2Screen(cam, 0.0);
  // The matrix is built once and then only read by the threads; each call has its own output
  // array.
  auto project = [&](int i) {
    double out[2];
    hkit::World2Screen({0.01 * i, -0.02 * i, 1.0 + i}, out, m, 1.33);
    return out[0] + out[1];
  };
  std::vector<double> serial(400), parallel(400);
  for (int i = 0; i < 400; ++i) serial[static_cast<std::size_t>(i)] = project(i);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t takes t, t + 4, t + 8 and so on, so no element is written by two threads and the
      // vector needs no lock.
      for (int i = t; i < 400; i += 4) parallel[static_cast<std::size_t>(i)] = project(i);
    });
  for (auto& t : threads) t.join();
  // Exact equality is right here: both runs do the same arithmetic on the same inputs, and the
  // joins come before the read.
  EXPECT_EQ(parallel, serial);
}

// ---- meshes ----

// Counts polygons; answers true at a chosen one.
class CountingScan : public hkit::MeshPolygonScan {
 public:
  // The index counts from zero, so the default -1 never matches and the scan runs to the end.
  explicit CountingScan(int stopAt = -1) : stopAt_(stopAt) {}
  // The scan sets mesh and polygon before each call. Returning true ends it early; the polygon is
  // recorded first, so the stopping one is in seen as well.
  bool evaluate() override {
    seen.push_back(polygon);
    sizes.push_back(mesh->getMesh()->polSize(mesh->getMesh(), polygon));
    return static_cast<int>(seen.size()) - 1 == stopAt_;
  }
  std::vector<st_GCorePolygon*> seen;
  std::vector<int> sizes;

 private:
  int stopAt_;
};

class ThrowingScan : public hkit::MeshPolygonScan {
 public:
  bool evaluate() override { throw std::runtime_error("scan"); }
};

TEST_F(HostGeometry, PolygonScans) {
  LWItemID obj = scene().addObject("Quad", "/o/quad.lwo", "Quad");
  std::vector<st_GCoreVertex*> v;
  for (int i = 0; i < 5; ++i) v.push_back(meshes().addVertex(obj, {float(i), 0, 0}));
  st_GCorePolygon* quad = meshes().addPolygon(obj, {v[0], v[1], v[2], v[3]});
  st_GCorePolygon* tri = meshes().addPolygon(obj, {v[2], v[3], v[4]});
  hkit::ObjectInfo info;
  {
    // The second argument makes the MeshInfo the owner, and its destructor returns the mesh to the
    // host. The inner scope ends that life before the count is checked.
    hkit::MeshInfo mesh(info.getGlobal()->meshInfo(obj, 1), true);
    CountingScan all;
    EXPECT_EQ(mesh.scanPolys(&all), 0);
    EXPECT_EQ(all.seen, (std::vector<st_GCorePolygon*>{quad, tri}));
    EXPECT_EQ(all.sizes, (std::vector<int>{4, 3}));
    CountingScan first(0);
    EXPECT_NE(mesh.scanPolys(&first), 0) << "true for the first polygon reaches the host";
    EXPECT_EQ(first.seen.size(), 1u);
    ThrowingScan throwing;
    // A scan cut short by an exception returns 0 just as a complete one does, so the result alone
    // cannot tell them apart.
    EXPECT_EQ(mesh.scanPolys(&throwing), 0) << "an exception stays in the module";
    EXPECT_EQ(meshes().liveRecords(), 1);
  }
  EXPECT_EQ(meshes().liveRecords(), 0) << "an owned mesh is given back";
  HostMesh* kept = info.getGlobal()->meshInfo(obj, 0);
  { hkit::MeshInfo borrowed(kept, false); }
  EXPECT_EQ(meshes().liveRecords(), 1) << "a borrowed one is not";
  // The borrowing MeshInfo left the mesh alive, so whoever fetched it has to destroy it.
  kept->destroy(kept);
  hkit::MeshInfo none;
  CountingScan nothing;
  // Without a mesh the scan returns 0 and evaluate is not called.
  EXPECT_EQ(none.scanPolys(&nothing), 0);
  EXPECT_TRUE(nothing.seen.empty());
}

// ---- host textures ----

TEST_F(HostGeometry, TextureLayersAreWalkedAndAdded) {
  simhost::Textures& textures = host.service<simhost::Textures>();
  HostTextureID id = textures.addTexture();
  hkit::Texture texture(id);
  EXPECT_TRUE(texture.firstLayer().isNull());
  const hkit::TextureLayer a = texture.layerAdd(hostapi::kImageLayer);
  const hkit::TextureLayer b = texture.layerAdd(1);
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(texture.firstLayer().getID(), a.getID());
  EXPECT_EQ(texture.nextLayer(a).getID(), b.getID());
  EXPECT_TRUE(texture.nextLayer(b).isNull());
  EXPECT_EQ(texture.lastLayer().getID(), b.getID());
  EXPECT_EQ(a.getGlobal()->layerType(a.getID()), hostapi::kImageLayer);
  const double size[3] = {1, 2, 3};
  EXPECT_EQ(b.getGlobal()->setParam(b.getID(), 2, size), 1);
  double back[3] = {};
  EXPECT_EQ(b.getGlobal()->getParam(b.getID(), 2, back), 1);
  EXPECT_EQ(back[2], 3);
  textures.refuseLayerAdds(true);
  // A refused add comes back as a null layer, which callers must test for.
  EXPECT_TRUE(texture.layerAdd(0).isNull());
  hkit::TextureEditor editor;
  ASSERT_TRUE(editor.available());
  editor.getGlobal()->refresh(nullptr);
  EXPECT_EQ(textures.refreshes(), (std::vector<void*>{nullptr}));
}

TEST_F(HostGeometry, WithoutTextureFunctionsEveryLayerIsNull) {
  // Withheld before the Texture is made, so its lookup fails. Each layer call must then give a
  // null layer, although the id comes from the host.
  host.withhold(hostapi::kTextureFuncsGlobal);
  hkit::Texture texture(host.service<simhost::Textures>().addTexture());
  EXPECT_FALSE(texture.available());
  EXPECT_TRUE(texture.layerAdd(0).isNull());
  EXPECT_TRUE(texture.firstLayer().isNull());
  EXPECT_TRUE(texture.lastLayer().isNull());
}

}  // namespace
