/*
 * Tests the simulated scene: its items and their ids, parents, keyed motion, cameras, time,
 * objects and vertex maps, and then the directory and file request services. The scene is changed
 * through the C++ service and read through the C info tables, so the tests cover both the stored
 * state and the view a plugin has of it. A further test keeps the tables beyond their host's life.
 * The last two tests set up answers first and then call the looked-up functions directly.
 */
#include "simhost/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/Directories.h"
#include "simhost/FileRequests.h"
#include "simhost/Host.h"

namespace {

// A fresh host for each test, so ids, cameras and listeners do not carry over.
class SceneService : public ::testing::Test {
 protected:
  simhost::Scene& scene() { return host.service<simhost::Scene>(); }
  const LWItemInfo& items() { return *static_cast<LWItemInfo*>(host.globalLookup(hostapi::kItemInfoGlobal, 0)); }
  simhost::Host host;
};

// Follows the table's own protocol, first and then next until null, and so gives the items in
// listing order.
std::vector<LWItemID> walk(const LWItemInfo& ii, int type, LWItemID parent) {
  std::vector<LWItemID> out;
  for (LWItemID i = ii.first(type, parent); i; i = ii.next(i)) out.push_back(i);
  return out;
}

TEST_F(SceneService, ListsItemsPerTypeAndBonesPerObject) {
  LWItemID o1 = scene().addItem(hostapi::kObjectItem, "O1");
  LWItemID l = scene().addItem(hostapi::kLightItem, "L");
  LWItemID o2 = scene().addItem(hostapi::kObjectItem, "O2");
  LWItemID b1 = scene().addItem(hostapi::kBoneItem, "B1", o1);
  LWItemID b2 = scene().addItem(hostapi::kBoneItem, "B2", o2);
  // Listing goes by owning object, so b3 appears under o1 although its direct parent is b1. Asking
  // for bones with no object gives an empty list.
  LWItemID b3 = scene().addItem(hostapi::kBoneItem, "B3", b1);  // a child bone of o1's bone
  EXPECT_EQ(walk(items(), hostapi::kObjectItem, nullptr), (std::vector<LWItemID>{o1, o2}));
  EXPECT_EQ(walk(items(), hostapi::kLightItem, nullptr), (std::vector<LWItemID>{l}));
  EXPECT_EQ(walk(items(), hostapi::kBoneItem, o1), (std::vector<LWItemID>{b1, b3}));
  EXPECT_EQ(walk(items(), hostapi::kBoneItem, o2), (std::vector<LWItemID>{b2}));
  EXPECT_TRUE(walk(items(), hostapi::kBoneItem, nullptr).empty());
  EXPECT_EQ(items().type(l), hostapi::kLightItem);
  EXPECT_EQ(items().parent(b3), b1);
  EXPECT_STREQ(items().name(o2), "O2");
  EXPECT_EQ(items().name(nullptr), nullptr);
  // An unknown id gives -1, which is no item type.
  EXPECT_EQ(items().type(reinterpret_cast<LWItemID>(0x777)), -1);
  // Ids keep the type in the top bits and fit in 32 bits.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(l) >> 28, 2u);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(b3), 0xFFFFFFFFu);
}

TEST_F(SceneService, ParentsMayNotFormACycle) {
  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  LWItemID b = scene().addItem(hostapi::kObjectItem, "B", a);
  // A is already the parent of B, so the reverse link would close a loop that walking up the
  // parents could not leave. An item as its own parent is the shortest such loop.
  EXPECT_THROW(scene().setParent(a, b), std::invalid_argument);
  EXPECT_THROW(scene().setParent(a, a), std::invalid_argument);
  scene().removeItem(a);
  EXPECT_EQ(items().parent(b), nullptr) << "a removed parent leaves its children at the top";
}

TEST_F(SceneService, IdChangesApplyAllAtOnceAndReachListeners) {
  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  LWItemID b = scene().addItem(hostapi::kObjectItem, "B", a);
  std::vector<LWItemID> seen;
  // Listeners get the same kind of list as a handler: old and new ids in pairs, ended by null. The
  // ids are copied out here, and the handle is what removes the listener later.
  int handle = scene().addChangeIDListener([&](const LWItemID* ids) {
    for (const LWItemID* p = ids; *p; p += 2) seen.insert(seen.end(), {p[0], p[1]});
  });
  // Swapping two ids is one change.
  const std::vector<LWItemID> list = scene().changeIDs({{a, b}, {b, a}});
  // The returned list ends with a full pair of nulls, which the listener's loop stops at.
  EXPECT_EQ(list, (std::vector<LWItemID>{a, b, b, a, nullptr, nullptr}));
  EXPECT_EQ(seen, (std::vector<LWItemID>{a, b, b, a}));
  // After the swap, id a stands for the item named B. Its parent was the item A, which now has id
  // b.
  EXPECT_STREQ(items().name(a), "B");
  EXPECT_EQ(items().parent(a), b) << "links follow";
  // On its own this change would give two items the id b. The whole list is checked before any of
  // it is applied, so the names stay as they were.
  EXPECT_THROW(scene().changeIDs({{a, b}}), std::invalid_argument);
  EXPECT_STREQ(items().name(a), "B") << "a refused change changes nothing";
  scene().removeChangeIDListener(handle);
  scene().changeIDs({{a, scene().freshID(hostapi::kObjectItem)}});
  // Still the four ids of the swap: the removed listener did not hear of the last change.
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(SceneService, MotionIsKeyedAndWorldValuesFollowParents) {
  LWItemID p = scene().addItem(hostapi::kObjectItem, "P");
  LWItemID c = scene().addItem(hostapi::kObjectItem, "C", p);
  // Angles are in radians, with pitch as the second component.
  scene().setRotation(p, {0, M_PI / 2, 0});  // pitch 90: forward points down
  scene().setPosition(c, {0, 0, 2});
  // The position without a time is the key at 0, so z runs from 2 at time 0 to 4 at time 2.
  scene().setPosition(c, {0, 0, 4}, 2.0);
  HostVector v;
  // The child has no rotation of its own; the downward direction comes from its parent.
  items().param(c, hostapi::kParamForward, 0, v);
  EXPECT_NEAR(v[1], -1, 1e-12);
  // At time 1 the child is 3 units along its parent's forward axis, which points down, so its
  // world position is (0, -3, 0).
  items().param(c, hostapi::kParamWorldPosition, 1.0, v);
  EXPECT_NEAR(v[0], 0, 1e-12);
  EXPECT_NEAR(v[1], -3, 1e-12);
  EXPECT_NEAR(v[2], 0, 1e-12);
  // The plain position stays in the parent's space and keeps the keyed z of 3.
  items().param(c, hostapi::kParamPosition, 1.0, v);
  EXPECT_EQ(v[2], 3);
  items().param(c, hostapi::kParamScaling, 0, v);
  EXPECT_EQ(v[0], 1) << "unscaled by default";
}

TEST_F(SceneService, CamerasTimeObjectsAndSurfaces) {
  // These references stay valid through the test, and data fields such as frameWidth and frame
  // show later changes without a new lookup.
  const auto& si = *static_cast<LWSceneInfo*>(host.globalLookup(hostapi::kSceneInfoGlobal, 0));
  const auto& ci = *static_cast<LWCameraInfo*>(host.globalLookup(hostapi::kCameraInfoGlobal, 0));
  const auto& of = *static_cast<LWObjectFuncs*>(host.globalLookup(hostapi::kObjectFuncsGlobal, 0));
  const auto& ti = *static_cast<LWTimeInfo*>(host.globalLookup(hostapi::kTimeInfoGlobal, 0));
  EXPECT_EQ(si.renderCamera(0), nullptr);
  LWItemID c1 = scene().addItem(hostapi::kCameraItem, "C1");
  LWItemID c2 = scene().addItem(hostapi::kCameraItem, "C2");
  EXPECT_EQ(si.renderCamera(0), c1) << "the first camera renders by default";
  scene().setRenderCamera(c2);
  scene().setResolution(c2, 320, 200);
  scene().setPixelAspect(c2, 1.25);
  EXPECT_EQ(si.renderCamera(0), c2);
  EXPECT_EQ(si.frameWidth, 320);
  EXPECT_EQ(si.pixelAspect, 1.25);
  int w = 0, h = 0;
  ci.resolution(c2, &w, &h);
  EXPECT_EQ(w, 320);
  // No zoom was set for this camera, so this is the default.
  EXPECT_EQ(ci.zoomFactor(c2, 0), 3.2);
  EXPECT_THROW(scene().setRenderCamera(scene().addItem(hostapi::kLightItem, "L")), std::invalid_argument);

  scene().setTime(1.0);
  // The default rate is 30 frames per second. At 25, time 0.999 gives 24.975, and the frame is
  // rounded down to 24.
  EXPECT_EQ(ti.frame, 30);
  scene().setFramesPerSecond(25);
  scene().setTime(0.999);
  EXPECT_EQ(ti.frame, 24);

  scene().addObject("Ball", "/o/ball.lwo", "Ball");
  scene().addItem(hostapi::kObjectItem, "Null");
  // Objects are numbered from 0 in the order they were added; index 2 is past the end and answers
  // null.
  EXPECT_EQ(of.numObjects(), 2);
  EXPECT_STREQ(of.filename(0), "/o/ball.lwo");
  EXPECT_EQ(of.filename(1), nullptr) << "no file name";
  EXPECT_EQ(of.refName(2), nullptr);
  // Vertex maps are counted and indexed per type code, so the two added here leave the other type
  // at zero.
  scene().addVMap(hostapi::fourCC('T', 'X', 'U', 'V'), "UVMap");
  scene().addVMap(hostapi::fourCC('T', 'X', 'U', 'V'), "Other");
  EXPECT_EQ(of.numVMaps(hostapi::fourCC('T', 'X', 'U', 'V')), 2);
  EXPECT_STREQ(of.vmapName(hostapi::fourCC('T', 'X', 'U', 'V'), 1), "Other");
  EXPECT_EQ(of.vmapName(hostapi::fourCC('T', 'X', 'U', 'V'), 2), nullptr);
  EXPECT_EQ(of.numVMaps(hostapi::fourCC('W', 'G', 'H', 'T')), 0);
}

TEST_F(SceneService, TheRenderCameraSwitchesOverTime) {
  const auto& si = *static_cast<LWSceneInfo*>(host.globalLookup(hostapi::kSceneInfoGlobal, 0));
  LWItemID c1 = scene().addItem(hostapi::kCameraItem, "C1");
  LWItemID c2 = scene().addItem(hostapi::kCameraItem, "C2");
  LWItemID c3 = scene().addItem(hostapi::kCameraItem, "C3");
  scene().setResolution(c1, 800, 600);
  // A switch counts from its own time onwards and holds until the next one: 0.99 still gives c1,
  // 1.0 gives c2, and 9.0 stays with c3.
  scene().switchRenderCamera(c2, 1.0);
  scene().switchRenderCamera(c3, 2.0);
  struct Case {
    double time;
    LWItemID camera;
  } cases[] = {{0.0, c1}, {0.99, c1}, {1.0, c2}, {1.5, c2}, {2.0, c3}, {9.0, c3}};
  for (const Case& c : cases) EXPECT_EQ(si.renderCamera(c.time), c.camera) << c.time;
  // Switches do not move the frame size: it stays with c1, the first camera added.
  EXPECT_EQ(si.frameWidth, 800) << "the frame size is the default render camera's";
  scene().removeItem(c2);
  // With c2 gone, its stretch from 1.0 to 2.0 goes back to the default camera.
  EXPECT_EQ(si.renderCamera(1.5), c1) << "a removed camera's switch falls back";
  EXPECT_THROW(scene().switchRenderCamera(scene().addItem(hostapi::kLightItem, "L"), 3.0), std::invalid_argument);
}

TEST(SceneTables, AnswerNeutrallyOnceTheirHostIsGone) {
  // The module keeps table pointers for the whole process; with no scene current, every
  // entry answers as for an unknown item instead of reaching a scene that is gone.
  const LWItemInfo* ii = nullptr;
  const LWObjectFuncs* of = nullptr;
  const LWSceneInfo* si = nullptr;
  const LWCameraInfo* ci = nullptr;
  const LWSurfaceFuncs* sf = nullptr;
  LWItemID cam = nullptr;
  {
    simhost::Host host;
    // The scene gets real contents, so the empty answers below cannot come from a scene that had
    // nothing in it.
    cam = host.service<simhost::Scene>().addItem(hostapi::kCameraItem, "Camera");
    host.service<simhost::Scene>().addSurface("Red", "Ball");
    ii = static_cast<LWItemInfo*>(host.globalLookup(hostapi::kItemInfoGlobal, 0));
    of = static_cast<LWObjectFuncs*>(host.globalLookup(hostapi::kObjectFuncsGlobal, 0));
    si = static_cast<LWSceneInfo*>(host.globalLookup(hostapi::kSceneInfoGlobal, 0));
    ci = static_cast<LWCameraInfo*>(host.globalLookup(hostapi::kCameraInfoGlobal, 0));
    sf = static_cast<LWSurfaceFuncs*>(host.globalLookup(hostapi::kSurfaceFuncsGlobal, 0));
  }
  EXPECT_EQ(ii->first(hostapi::kCameraItem, nullptr), nullptr);
  EXPECT_EQ(ii->next(cam), nullptr);
  EXPECT_EQ(ii->parent(cam), nullptr);
  EXPECT_EQ(ii->type(cam), -1);
  EXPECT_EQ(ii->name(cam), nullptr);
  // Starts non-zero to show that the call clears the vector instead of leaving the caller's
  // values.
  HostVector v = {7, 7, 7};
  ii->param(cam, hostapi::kParamWorldPosition, 0, v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(ii->server(nullptr, "MasterHandler", 1), nullptr);
  EXPECT_EQ(of->numObjects(), 0);
  EXPECT_EQ(of->filename(0), nullptr);
  EXPECT_EQ(of->refName(0), nullptr);
  EXPECT_EQ(of->numVMaps(hostapi::fourCC('T', 'X', 'U', 'V')), 0);
  EXPECT_EQ(of->vmapName(hostapi::fourCC('T', 'X', 'U', 'V'), 0), nullptr);
  EXPECT_EQ(si->renderCamera(0), nullptr);
  EXPECT_EQ(ci->zoomFactor(cam, 0), 0.0);
  // Non-zero starting values again: the camera calls must write zeros, not merely return.
  double h = 1, fv = 1;
  ci->fovAngles(cam, 0, &h, &fv);
  EXPECT_EQ(h, 0.0);
  int w = 1, ht = 1;
  ci->resolution(cam, &w, &ht);
  EXPECT_EQ(w, 0);
  // The neutral pixel aspect is 1, square pixels, where the other camera values fall back to 0.
  EXPECT_EQ(ci->pixelAspect(cam, 0), 1.0);
  EXPECT_EQ(sf->first(), nullptr);
  EXPECT_EQ(sf->next(nullptr), nullptr);
  EXPECT_EQ(sf->name(nullptr), nullptr);
  EXPECT_EQ(sf->sceneObject(nullptr), nullptr);
}

TEST(DirectoryService, AnswersTheTypesATestSets) {
  simhost::Host host;
  auto& d = host.service<simhost::Directories>();
  // The global is the function itself, not a table of functions, hence the different cast.
  auto* f = reinterpret_cast<DirectoryInfoFunc*>(host.globalLookup(hostapi::kDirectoryInfoGlobal, 0));
  EXPECT_EQ(f("Content"), nullptr);
  d.setDirectory("Content", "/a");
  // Kept across the change below: setting a new directory must not free or overwrite the earlier
  // text.
  const char* first = f("Content");
  d.setDirectory("Content", "/b");
  EXPECT_STREQ(first, "/a") << "a text handed out stays readable";
  EXPECT_STREQ(f("Content"), "/b");
  d.removeDirectory("Content");
  EXPECT_EQ(f("Content"), nullptr);
  EXPECT_EQ(f(nullptr), nullptr);
  // One entry per query that named a type, including those with no answer; the null query is not
  // recorded.
  EXPECT_EQ(d.queries(), (std::vector<std::string>{"Content", "Content", "Content", "Content"}));
}

TEST(FileRequestService, RefusesOtherVersionsAndKeepsTheScript) {
  simhost::Host host;
  auto& r = host.service<simhost::FileRequests>();
  auto* post = reinterpret_cast<FileRequestFunc*>(host.globalLookup(hostapi::kFileRequestGlobal, 0));
  // Eight bytes each, matching the size given in the request, so at most seven characters and the
  // closing zero fit.
  char path[8] = "", base[8] = "", full[8] = "";
  LWFileReqLocal req{hostapi::kRequestLoad, 0, "t", "f", path, base, full, 8, nullptr};
  r.pick("/dir/name.exr");
  // Version 2 is refused without using up the scripted pick, which the version 3 call then
  // receives.
  EXPECT_NE(post(2, &req), 0);
  EXPECT_EQ(r.pendingAnswers(), 1u);
  EXPECT_EQ(post(3, &req), 0);
  EXPECT_EQ(req.result, 1);
  EXPECT_STREQ(full, "/dir/na") << "cut to the buffer";
  EXPECT_STREQ(path, "/dir");
  // The base name is cut by its own buffer, from "name.exr" to seven characters, and not taken
  // from the shortened full path.
  EXPECT_STREQ(base, "name.ex");
  // The refused request is recorded as well.
  EXPECT_EQ(r.posted().size(), 2u);
}

}  // namespace
