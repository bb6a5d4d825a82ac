// The texture layer and the shader as the host drives them: through the linked module's
// records, their handler activations, instance callbacks and evaluation, with the core
// table the plug-in fixture counts. A wrapped sampling slot records the spots asked for.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "mapping/PluginFixture.h"
#include "simhost/Handlers.h"
#include "simhost/Images.h"

namespace servertest {

// What the sampling slots were last asked: the spot extents, the level-of-detail
// blending and the wrap modes.
struct SpotRecord {
  double dU = -1, dV = -1, spot = -1;
  double blend = -1;
  int wrapU = -1, wrapV = -1;
  int calls = 0;
};

inline SpotRecord& lastSpot() {
  static SpotRecord r;
  return r;
}

// Only the test's own thread records: render threads sample without a trace.
inline std::thread::id& recordingThread() {
  static std::thread::id id;
  return id;
}
inline bool recording() { return std::this_thread::get_id() == recordingThread(); }

class ServerTest : public plugintest::PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    recordingThread() = std::this_thread::get_id();
    auto& t = plugintest::CountingCore::table();
    t.zc_evaluateSpot = [](zantoCoreImage* image, UVPoint p, double dU, double dV, double blend, ChannelGroup* group,
                           float* colour, float& alpha, CI_Tile wu, CI_Tile wv) {
      if (recording()) {
        lastSpot().dU = dU;
        lastSpot().dV = dV;
        lastSpot().blend = blend;
        lastSpot().wrapU = wu;
        lastSpot().wrapV = wv;
        ++lastSpot().calls;
      }
      return plugintest::CountingCore::real()->zc_evaluateSpot(image, p, dU, dV, blend, group, colour, alpha, wu, wv);
    };
    t.zc_evaluateSimpleGradient = [](zantoCoreImage* image, UVPoint p, double spot, double blend, ChannelGroup* group,
                                     float& du, float& dv, CI_Tile wu, CI_Tile wv) {
      if (recording()) {
        lastSpot().spot = spot;
        lastSpot().blend = blend;
        lastSpot().wrapU = wu;
        lastSpot().wrapV = wv;
        ++lastSpot().calls;
      }
      return plugintest::CountingCore::real()->zc_evaluateSimpleGradient(image, p, spot, blend, group, du, dv, wu, wv);
    };
    lastSpot() = {};
  }

  // The server of that kind activated as the host does, and the render camera 10 units
  // behind the origin, looking at it.
  void start(simhost::HandlerKind kind, const char* handlerClass, int version) {
    server = std::make_unique<simhost::HandlerServer>(kind, record(handlerClass).activate);
    ASSERT_EQ(server->activate(version), hostapi::kActivated);
    camera = scene().addItem(hostapi::kCameraItem, "Camera");
    scene().setRenderCamera(camera);
    scene().setPosition(camera, {0, 0, -10});
  }
  void TearDown() override {
    server.reset();
    PluginTest::TearDown();
  }

  const ServerRecord& record(const char* className) {
    const ServerRecord* r = module.find(className, "zantoMapPro");
    EXPECT_NE(r, nullptr) << className;
    return *r;
  }

  // A tiled 32 x 32 file whose channels hold one value each (given in channel-name order).
  std::string constantImage(const std::string& name, std::vector<std::pair<std::string, float>> channels) {
    std::sort(channels.begin(), channels.end());
    testimg::ExrLayout layout;
    layout.width = layout.height = 32;
    layout.channels.clear();
    for (const auto& [c, v] : channels) layout.channels.push_back({c, Imf::FLOAT});
    const std::string path = content + name;
    testimg::writeTiled(path, layout, [channels](int c, int, int, int) { return channels[static_cast<std::size_t>(c)].second; });
    return path;
  }

  // A tiled 32 x 32 one-channel ("Y") file whose value grows along u: x / 32 at texel x
  // of level 0 (and the same at every level).
  std::string rampImage(const std::string& name) {
    testimg::ExrLayout layout;
    layout.width = layout.height = 32;
    layout.channels = {{"Y", Imf::FLOAT}};
    const std::string path = content + name;
    testimg::writeTiled(path, layout,
                        [](int, int level, int x, int) { return static_cast<float>(x << level) / 32.0f; });
    return path;
  }

  // The user loads the file through the image popup's "(load image)" row.
  void pick(simhost::XPanels::Panel& panel, const std::string& path) {
    requests().pick(path);
    panel.pickRow(ZC_IMAGE, 1);
    ASSERT_GE(panel.intValue(ZC_IMAGE), 2) << path;
  }

  simhost::XPanels::Panel& panelOf(LWXPanelID id) {
    simhost::XPanels::Panel* p = panels().find(id);
    EXPECT_NE(p, nullptr);
    return *p;
  }

  std::unique_ptr<simhost::HandlerServer> server;
  LWItemID camera = nullptr;
};

}  // namespace servertest
