/*
 * Exercises item references against a simulated host: saving and reloading them, finding items
 * again in a changed scene, transforms, list searches, and tracking of ID changes. Tests add items
 * to the host's scene, wrap the returned IDs in LWItem objects, and compare what the wrappers
 * report with that scene. Saved data passes through a byte vector, which the loading tests feed
 * back or build by hand. Layout is active at the start of each test, and some switch to the
 * modeller, where names are handled differently.
 */
#include "framework/LWItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/CameraInfo.h"
#include "framework/ItemInfo.h"
#include "framework/LWItemTracker.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/ObjectInfo.h"
#include "framework/SaveState.h"
#include "framework/SceneInfo.h"
#include "framework/SceneObjects.h"
#include "framework/ServerInfo.h"
#include "framework/TimeInfo.h"
#include "simhost/BlockState.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"

namespace {

class Items : public ::testing::Test {
 protected:
  void SetUp() override { activate(simhost::Host::kLayout); }
  // The system ID goes in before SetSuperGlobal. Tests call this again to change program halfway,
  // with the scene's items still in place.
  void activate(std::uint32_t system) {
    host.setSystemID(system);
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  }
  simhost::Scene& scene() { return host.service<simhost::Scene>(); }

  std::vector<std::uint8_t> saved(hkit::LWItem& item) {
    simhost::BlockWriter w;
    item.Save(hkit::SaveState(w.state()));
    return w.bytes();
  }
  // Bytes of the three blocks as a scene file would hold them.
  static std::vector<std::uint8_t> blocks(const char* name, std::uint32_t id, std::uint32_t type) {
    simhost::BlockWriter w;
    hkit::SaveState s(w.state());
    // A null name leaves the whole name block out, which is not the same as a block holding an
    // unknown name.
    if (name) {
      s.beginBlk(hkit::LWItem::item_root[0], true);
      s.writeStr(name);
      s.endBlk();
    }
    s.beginBlk(hkit::LWItem::item_root[1], true);
    s.writeU4(&id, 1);
    s.endBlk();
    s.beginBlk(hkit::LWItem::item_root[2], true);
    s.writeU4(&type, 1);
    s.endBlk();
    return w.bytes();
  }
  static void load(hkit::LWItem& item, const std::vector<std::uint8_t>& bytes) {
    simhost::BlockReader r(bytes);
    EXPECT_EQ(item.Load(hkit::LoadState(r.state())), nullptr);
  }
  // IDs are stored as four bytes, so comparisons with saved data use the lower 32 bits of the
  // pointer value.
  static std::uint32_t low(LWItemID id) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id)); }

  simhost::Host host;
};

TEST_F(Items, SavesNameIdAndTypeInThatOrder) {
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  hkit::LWItem item(cam, hostapi::kCameraItem);
  // The name comes from the scene, since nothing called setName; the type is written as its
  // number, 2 for a camera.
  EXPECT_EQ(simhost::describeRecords(saved(item)),
            "ITEM{\"Camera\"} ITID{U4 " + std::to_string(low(cam)) + "} ITTY{U4 2}");
  EXPECT_EQ(item.getName(), "Camera");

  hkit::LWItem none(nullptr, hostapi::kCameraItem);
  EXPECT_EQ(simhost::describeRecords(saved(none)), "ITEM{\"(none)\"} ITID{U4 0} ITTY{U4 2}");
}

TEST_F(Items, TheModellerSavesTheStoredName) {
  activate(simhost::Host::kModeler);
  hkit::LWItem none(nullptr, hostapi::kObjectItem);
  EXPECT_EQ(simhost::describeRecords(saved(none)), "ITID{U4 0} ITTY{U4 0}") << "an empty name is not written";
  none.setName("Stored");
  EXPECT_EQ(simhost::describeRecords(saved(none)), "ITEM{\"Stored\"} ITID{U4 0} ITTY{U4 0}");
}

TEST_F(Items, LoadingFindsTheItemAgainByName) {
  LWItemID old = scene().addItem(hostapi::kCameraItem, "Camera");
  hkit::LWItem item(old, hostapi::kCameraItem);
  const std::vector<std::uint8_t> bytes = saved(item);
  // In the scene loaded later the camera has another id.
  scene().removeItem(old);
  // An object with the same name is added first, so a search that ignored the stored type could
  // return the wrong item.
  scene().addItem(hostapi::kObjectItem, "Camera");
  LWItemID now = scene().addItem(hostapi::kCameraItem, "Camera");
  hkit::LWItem back;
  load(back, bytes);
  EXPECT_EQ(back.getID(), now);
  EXPECT_EQ(back.getType(), hostapi::kCameraItem);
  EXPECT_EQ(back.getName(), "Camera");
}

// When the name finds nothing, loading falls back on the stored number and accepts it if an item
// of the stored type has that ID. The light's ID stored with the light type gives the light back;
// the same number stored with the object type gives null. The stored type is taken over in either
// case.
TEST_F(Items, AStoredIdIsKeptOnlyWhenAnItemOfTheStoredTypeHasIt) {
  LWItemID light = scene().addItem(hostapi::kLightItem, "Light");
  LWItemID obj = scene().addItem(hostapi::kObjectItem, "Ball");
  struct Case {
    const char* what;
    const char* name;
    std::uint32_t id;
    std::uint32_t type;
    LWItemID expected;
  } cases[] = {
      {"(none) with a live id of its type", "(none)", low(light), hostapi::kLightItem, light},
      {"an unknown name with a live id of its type", "Gone", low(light), hostapi::kLightItem, light},
      {"no name block, live id", nullptr, low(obj), hostapi::kObjectItem, obj},
      {"an id of another type", "Gone", low(light), hostapi::kObjectItem, nullptr},
      {"an id no item has", "Gone", 0x12345678u, hostapi::kLightItem, nullptr},
      {"(none) with id 0", "(none)", 0, hostapi::kObjectItem, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hkit::LWItem item;
    load(item, blocks(c.name, c.id, c.type));
    EXPECT_EQ(item.getID(), c.expected);
    EXPECT_EQ(item.getType(), static_cast<int>(c.type));
  }
}

// An item type the host does not know, read from a scene, names no item: the host's
// item lists are never walked with it (a real host might not cope).
std::vector<int> walkedTypes;
// Holds the scene's own function, because a plain function pointer such as recordingFirst cannot
// capture it.
LWItemID (*sceneFirst)(HostItemType, LWItemID) = nullptr;
LWItemID recordingFirst(HostItemType type, LWItemID parent) {
  walkedTypes.push_back(type);
  return sceneFirst(type, parent);
}

TEST_F(Items, AnUnknownStoredTypeIsRefusedBeforeAnyWalk) {
  LWItemID obj = scene().addItem(hostapi::kObjectItem, "Ball");
  // The host is handed this address and outlives the test body, so the table has static storage.
  static LWItemInfo recording{};
  recording = *static_cast<const LWItemInfo*>(simhost::Host::globalLookup(hostapi::kItemInfoGlobal, 0));
  // Saved before the entry is replaced; the other way round, recordingFirst would call itself
  // without end. The other entries stay the scene's.
  sceneFirst = recording.first;
  recording.first = &recordingFirst;
  host.provide(hostapi::kItemInfoGlobal, &recording);
  walkedTypes.clear();
  // Read as an int, the last value is -1, so a check of the upper bound alone would let it
  // through. Each item starts with a live ID, which shows that a refused load clears the ID but
  // leaves the old type.
  for (std::uint32_t type : {4u, 77u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(type);
    hkit::LWItem item(obj, hostapi::kObjectItem);
    load(item, blocks("Ball", low(obj), type));
    EXPECT_EQ(item.getID(), nullptr);
    EXPECT_EQ(item.getType(), hostapi::kObjectItem) << "the type it had";
  }
  EXPECT_TRUE(walkedTypes.empty());
  // The counterpart: a valid type does reach the recorder, so the empty list above is not due to a
  // table nobody calls.
  hkit::LWItem known;
  load(known, blocks("Ball", low(obj), hostapi::kObjectItem));
  EXPECT_EQ(known.getID(), obj);
  EXPECT_FALSE(walkedTypes.empty()) << "a known type is looked up as before";
}

TEST_F(Items, ALoadWithoutANameBlockKeepsTheName) {
  LWItemID obj = scene().addItem(hostapi::kObjectItem, "Ball");
  hkit::LWItem item;
  item.setName("Ball");
  // ID 0 matches nothing, so the kept name is the one thing left that can find the object.
  load(item, blocks(nullptr, 0, hostapi::kObjectItem));
  EXPECT_EQ(item.getName(), "Ball");
  EXPECT_EQ(item.getID(), obj) << "found by the name it kept";
}

TEST_F(Items, TheModellerDoesNotSearchByName) {
  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  LWItemID b = scene().addItem(hostapi::kObjectItem, "B");
  activate(simhost::Host::kModeler);
  hkit::LWItem item;
  // Name and ID disagree on purpose: a search by name would give b, while here the stored ID wins.
  load(item, blocks("B", low(a), hostapi::kObjectItem));
  EXPECT_EQ(item.getID(), a);
  EXPECT_EQ(item.getName(), "B");
  (void)b;
}

TEST_F(Items, ExtensionIsTheLastRunOfDigits) {
  // The digits need not end the name: "7 of 9x" gives 9, not 7, and the 2 in "Bone2_a." counts. A
  // run too large for int stops at INT_MAX, and a name without digits gives 0.
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"Light (12)", 12}, {"Bone2_a.", 2}, {"Camera", 0}, {"7 of 9x", 9}, {"99999999999", INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hkit::LWItem item(scene().addItem(hostapi::kLightItem, c.name), hostapi::kLightItem);
    EXPECT_EQ(item.getExtension(), c.value);
  }
  EXPECT_EQ(hkit::LWItem().getExtension(), 0) << "(none)";
}

TEST_F(Items, TransformsFollowTheItemsAxesAndParents) {
  LWItemID parent = scene().addItem(hostapi::kObjectItem, "Parent");
  scene().setPosition(parent, {10, 0, 0});
  scene().setScaling(parent, {2, 2, 2});
  LWItemID child = scene().addItem(hostapi::kObjectItem, "Child", parent);
  scene().setPosition(child, {0, 1, 0});
  scene().setRotation(child, {M_PI / 2, 0, 0});  // heading 90: forward along +X
  hkit::LWItem item(child);
  hkit::Point3<double> p(0, 0, 1);
  // The point is one unit forward, which the heading turns to (1, 0, 0); adding the child's
  // position (0, 1, 0) gives (1, 1, 0). The parent's offset of 10 is not included.
  item.transformToWorld(p, 0);
  // position (parent-relative) + forward
  EXPECT_NEAR(p.x, 1, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  EXPECT_NEAR(p.z, 0, 1e-6);
  // Rows 0 to 2 are the item's right, up and forward axes and row 3 is its position, so
  // translation sits in the last row, not the last column.
  const hkit::Matrix4x4<double> m = item.getObjectToWorld(0);
  EXPECT_NEAR(m[0][2], -1, 1e-12) << "right is -Z";
  EXPECT_NEAR(m[2][0], 1, 1e-12) << "forward is +X";
  EXPECT_EQ(m[3][1], 1);
  EXPECT_EQ(m[3][3], 1);
  EXPECT_EQ(m[0][3], 0);
  // Here the parent does take part: x is 10 + 2 * 0 = 10 and y is 0 + 2 * 1 = 2.
  const hkit::Matrix4x4<double> w = item.getWorldTransform(0);
  EXPECT_NEAR(w[3][0], 10, 1e-12);
  EXPECT_NEAR(w[3][1], 2, 1e-12) << "the parent's scaling applies";
  // Motion over time: keys at 0 and 1 s.
  scene().setPosition(child, {0, 3, 0}, 1.0);
  EXPECT_NEAR(item.getObjectToWorld(0.5)[3][1], 2, 1e-12);
}

TEST_F(Items, SearchesOverTheItemLists) {
  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  LWItemID b = scene().addItem(hostapi::kObjectItem, "B");
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "B");
  // findServer counts from 1 and answers 0 for no match, so the second handler added without an
  // item gives 2. FindIndex counts from 0 and answers -1.
  scene().addServer(nullptr, "MasterHandler", "Other");
  scene().addServer(nullptr, "MasterHandler", "Fprime");
  scene().addServer(b, "ItemMotionHandler", "Fprime");
  hkit::ItemInfo info;
  EXPECT_EQ(info.FindIndex(b, hostapi::kObjectItem), 1);
  EXPECT_EQ(info.FindIndex(cam, hostapi::kObjectItem), -1);
  EXPECT_EQ(info.FindIndex(nullptr, hostapi::kObjectItem), -1);
  EXPECT_EQ(info.FindIndex(a, hostapi::kLightItem), -1) << "empty list";
  EXPECT_EQ(info.FindItemID("B", hostapi::kCameraItem), cam);
  EXPECT_EQ(info.FindItemID("", hostapi::kObjectItem), nullptr);
  EXPECT_EQ(info.FindItemID("b", hostapi::kObjectItem), nullptr) << "case counts";
  // The caller owns the returned LWItem. A failed FindItem gives a null pointer, whereas GetItemN
  // past the end still allocates an item, with a null ID and the requested type.
  std::unique_ptr<hkit::LWItem> found(info.FindItem("B", hostapi::kObjectItem));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->getID(), b);
  EXPECT_EQ(info.FindItem("Z", hostapi::kObjectItem), nullptr);
  EXPECT_EQ(info.CountItems(hostapi::kObjectItem), 2);
  EXPECT_EQ(info.CountItems(hostapi::kLightItem), 0);
  std::unique_ptr<hkit::LWItem> second(info.GetItemN(hostapi::kObjectItem, 1));
  EXPECT_EQ(second->getID(), b);
  std::unique_ptr<hkit::LWItem> past(info.GetItemN(hostapi::kCameraItem, 1));
  ASSERT_TRUE(past);
  EXPECT_EQ(past->getID(), nullptr);
  EXPECT_EQ(past->getType(), hostapi::kCameraItem);
  EXPECT_EQ(info.findServer("MasterHandler", "Fprime", nullptr), 2);
  EXPECT_EQ(info.findServer("MasterHandler", "fprime", nullptr), 0);
  EXPECT_EQ(info.findServer("ItemMotionHandler", "Fprime", b), 1);
  EXPECT_EQ(info.findServer("ItemMotionHandler", "Fprime", a), 0);
}

TEST_F(Items, TrackerListsIdsAndFollowsIdChanges) {
  hkit::LWItemTracker tracker;
  const LWItemID* empty = tracker.useItems();
  EXPECT_EQ(empty[0], nullptr);

  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  LWItemID b = scene().freshID(hostapi::kObjectItem);
  LWItemID c = scene().freshID(hostapi::kObjectItem);
  hkit::LWItem x(a), y(a), none;
  // Tracking an object twice makes two entries, an item with a null ID is entered as well, and a
  // null pointer is ignored, hence three entries.
  tracker.trackItem(x);
  tracker.trackItem(&x);
  tracker.trackItem(none);
  tracker.trackItem(nullptr);
  const LWItemID* ids = tracker.useItems();
  EXPECT_EQ(ids[0], a);
  EXPECT_EQ(ids[1], a);
  EXPECT_EQ(ids[2], nullptr);
  EXPECT_EQ(tracker.getItems().size(), 3u);
  // One untrack removes one entry, so x stays tracked for the ID changes below. y has the same ID
  // but is a different object, so entries go by object and not by ID.
  tracker.unTrackItem(x);
  tracker.unTrackItem(y);  // not tracked: nothing
  EXPECT_EQ(tracker.getItems().size(), 2u);

  // Old and new IDs alternate, ended by a null pair. The pairs apply in order in a single pass:
  // here a becomes b and then c, but in the backward list b to c comes before x holds b, so x
  // stops at b.
  const LWItemID forward[] = {a, b, b, c, nullptr, nullptr};
  tracker.changeID(forward);
  EXPECT_EQ(x.getID(), c) << "A to B, then B to C";
  x.setID(a);
  const LWItemID backward[] = {b, c, a, b, nullptr, nullptr};
  tracker.changeID(backward);
  EXPECT_EQ(x.getID(), b);
  tracker.changeID(nullptr);
  EXPECT_EQ(x.getID(), b);
  EXPECT_EQ(none.getID(), nullptr) << "a null id matches no pair";
}

TEST_F(Items, TheHostsIdChangeListReachesTrackers) {
  LWItemID a = scene().addItem(hostapi::kObjectItem, "A");
  hkit::LWItem item(a);
  hkit::LWItemTracker tracker;
  tracker.trackItem(item);
  // The listener refers to the local tracker, so the scene must not change IDs after this body
  // ends.
  scene().addChangeIDListener([&](const LWItemID* ids) { tracker.changeID(ids); });
  LWItemID renumbered = scene().freshID(hostapi::kObjectItem);
  scene().changeIDs({{a, renumbered}});
  EXPECT_EQ(item.getID(), renumbered);
  EXPECT_EQ(hkit::ItemInfo().FindItemID("A", hostapi::kObjectItem), renumbered);
  EXPECT_EQ(tracker.useItems()[0], renumbered);
}

TEST_F(Items, FindObjectByFileNameInLayoutAndReferenceNameInTheModeller) {
  // The arguments are name, file name and reference name. "Two" is the reference name of object 0
  // and the file name of object 1, so the index returned shows which of them was consulted.
  scene().addObject("One", "/obj/ref.lwo", "Two");
  scene().addObject("Two", "Two", "Layer 1");
  hkit::SceneObjects objects;
  EXPECT_EQ(objects.findObject("Two"), 1) << "Layout consults file names only";
  EXPECT_EQ(objects.findObject("/obj/ref.lwo"), 0);
  EXPECT_EQ(objects.findObject("Layer 1"), -1);
  activate(simhost::Host::kModeler);
  EXPECT_EQ(objects.findObject("Two"), 0) << "a reference name wins";
  EXPECT_EQ(objects.findObject("/obj/ref.lwo"), 0);
  EXPECT_EQ(objects.findObject("Nothing"), -1);
}

TEST_F(Items, SurfacesOfAnObject) {
  scene().addObject("Ball", "/o/ball.lwo", "Ball");
  scene().addObject("Box", "/o/box.lwo", "Box");
  HostSurfaceID red = scene().addSurface("Red", "Ball");
  scene().addSurface("Wood", "Box");
  HostSurfaceID blue = scene().addSurface("Blue", "Ball");
  hkit::SceneObjects objects;
  EXPECT_EQ(objects.getSurfaces(0), (std::set<HostSurfaceID>{red, blue}));
  // -1 is what findObject returns for no match, so its result can be passed on unchecked and
  // yields an empty set.
  EXPECT_TRUE(objects.getSurfaces(-1).empty());
  EXPECT_EQ(objects.findObject("/none"), -1);
}

TEST_F(Items, HoldersReachTheScene) {
  LWItemID cam = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setResolution(cam, 800, 400);
  scene().setZoomFactor(cam, 2.0);
  scene().setRenderThreads(6);
  scene().setFramesPerSecond(24);
  scene().setFrame(12);
  hkit::SceneInfo si;
  ASSERT_TRUE(si.available());
  EXPECT_EQ(si.getGlobal()->renderCamera(0), cam);
  EXPECT_EQ(si.getGlobal()->frameWidth, 800);
  EXPECT_EQ(si.getGlobal()->numThreads, 6);
  hkit::CameraInfo ci;
  double h = 0, v = 0;
  ci.getGlobal()->fovAngles(cam, 0, &h, &v);
  // 800 / 400 / 2 = 1 for the width; the height gives 1 / 2 = 0.5.
  EXPECT_NEAR(std::tan(h / 2), 1.0, 1e-12) << "width / height / zoom";
  EXPECT_NEAR(std::tan(v / 2), 0.5, 1e-12);
  hkit::TimeInfo ti;
  EXPECT_EQ(ti.getGlobal()->frame, 12);
  EXPECT_EQ(ti.getGlobal()->time, 0.5);
  EXPECT_TRUE(hkit::ServerInfo().available());
  EXPECT_TRUE(hkit::ObjectInfo().available());
  host.withhold(hostapi::kServerInfoGlobal);
  EXPECT_FALSE(hkit::ServerInfo().available());
}

}  // namespace
