/*
 * Checks the rows that two popup list classes give for a simulated host's scene, one listing items
 * and the other vertex maps. The fixture fills the scene, a test builds a callback for one type,
 * and rows() walks it through the common PopUpCallback interface by count and index. Rows outside
 * the count are read too, because the two classes answer them differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LWItemCallback.h"
#include "framework/LightWave.h"
#include "framework/PopUpCallback.h"
#include "framework/VMapCallbacks.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"

namespace {

// A positive extra reads that many rows past the reported count: with popCount() 3 and extra 1,
// the indices run from 0 to 3.
std::vector<std::string> rows(hkit::PopUpCallback& list, int extra = 0) {
  std::vector<std::string> out;
  for (int i = 0; i < list.popCount() + extra; ++i) out.push_back(list.popName(i));
  return out;
}

class ItemPopups : public ::testing::Test {
 protected:
  void SetUp() override {
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    scene.addObject("Cow", "Objects/Cow.lwo", "Cow");
    scene.addObject("Ball", "Objects/Ball.lwo", "Ball");
    scene.addItem(hostapi::kCameraItem, "Camera");
  }
  void TearDown() override {
    host.setSystemID(simhost::Host::kLayout);
    hkit::LightWave::Init();
  }
  simhost::Host host;
  // Bound from host, so host has to stay declared above it.
  simhost::Scene& scene = host.service<simhost::Scene>();
};

TEST_F(ItemPopups, ItemsOfOneTypeAfterTheLeadingEntry) {
  hkit::LWItemCallback objects(hostapi::kObjectItem, true, "(none)");
  EXPECT_EQ(objects.popCount(), 3);
  EXPECT_EQ(rows(objects, 1), (std::vector<std::string>{"(none)", "Cow", "Ball", "(none)"}));
  hkit::LWItemCallback cameras(hostapi::kCameraItem, false, nullptr);
  EXPECT_EQ(rows(cameras), (std::vector<std::string>{"Camera"}));
  EXPECT_EQ(hkit::PopUpCallback::PopCount(static_cast<hkit::PopUpCallback*>(&cameras)), 1);
}

TEST_F(ItemPopups, InTheModellerEveryRowReadsNone) {
  host.setSystemID(simhost::Host::kModeler);
  hkit::LightWave::Init();
  hkit::LWItemCallback objects(hostapi::kObjectItem);
  // The count still covers the two objects plus the leading row; only the names change.
  EXPECT_EQ(rows(objects), (std::vector<std::string>{"(none)", "(none)", "(none)"}));
}

TEST_F(ItemPopups, VertexMapsOfOneType) {
  const FourCC txuv = hostapi::fourCC('T', 'X', 'U', 'V');
  scene.addVMap(txuv, "UV Front");
  scene.addVMap(hostapi::fourCC('W', 'G', 'H', 'T'), "Weight");
  scene.addVMap(txuv, "UV Side");
  hkit::VMapCallbacks uvs(txuv, true);
  EXPECT_EQ(rows(uvs, 1), (std::vector<std::string>{"(none)", "UV Front", "UV Side", ""}));
  hkit::VMapCallbacks weights(hostapi::fourCC('W', 'G', 'H', 'T'), false);
  EXPECT_EQ(rows(weights), (std::vector<std::string>{"Weight"}));
  hkit::VMapCallbacks none(hostapi::fourCC('M', 'O', 'R', 'F'), true);
  EXPECT_EQ(rows(none), (std::vector<std::string>{"(none)"}));
  // Rows past the count read empty without asking the host.
  EXPECT_STREQ(uvs.popName(3), "");
  // A negative index is out of range as well, even in a list with no leading row.
  EXPECT_STREQ(weights.popName(-1), "");
  EXPECT_EQ(scene.vmapQueriesPastCount(), 0);
}

}  // namespace
