// A simulated Layout with the module loaded from its linked descriptor, the core table
// as every server reaches it (the host's global lookup), and plug-in instances over it.
//
// The table the instances get counts, per image handle, the references taken (zc_open,
// zc_load, zc_acquire) and given back (zc_close): it is the core's own table with those
// slots wrapped, provided by the host under the global's name. A test may replace a slot
// of it to make the core answer as it needs.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/TestImages.h"
#include "core/zantoCoreFuncs.h"
#include "framework/LWServer.h"
#include "framework/LightWave.h"
#include "mapping/PanelVocabulary.h"
#include "mapping/zantoMapPlugin.h"
#include "simhost/Commands.h"
#include "simhost/ComRing.h"
#include "simhost/Directories.h"
#include "simhost/Envelopes.h"
#include "simhost/FileRequests.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"
#include "simhost/Meshes.h"
#include "simhost/Module.h"
#include "simhost/Scene.h"
#include "simhost/Textures.h"
#include "simhost/XPanels.h"

namespace plugintest {

// References per handle, through the table the instances use.
struct References {
  int opens = 0;
  int loads = 0;
  int acquires = 0;
  int closes = 0;
  int held() const { return opens + loads + acquires - closes; }
};

class CountingCore {
 public:
  // The core's own table, then the wrapped copy provided under the global's name.
  static void install(simhost::Host& host) {
    real() = static_cast<const zantoCoreFuncs*>(simhost::Host::globalLookup(ZANTOCORE_GLOBAL, 0));
    ASSERT_NE(real(), nullptr);
    counts().clear();
    table() = *real();
    table().zc_open = [](const char* name) {
      zantoCoreImage* image = real()->zc_open(name);
      if (image) ++counts()[image].opens;
      return image;
    };
    table().zc_load = [](const LWLoadState* state, const char* unused) {
      zantoCoreImage* image = real()->zc_load(state, unused);
      if (image) ++counts()[image].loads;
      return image;
    };
    table().zc_acquire = [](zantoCoreImage* image) {
      if (image) ++counts()[image].acquires;
      real()->zc_acquire(image);
    };
    table().zc_close = [](zantoCoreImage* image) {
      if (image) ++counts()[image].closes;
      real()->zc_close(image);
    };
    host.provide(ZANTOCORE_GLOBAL, &table());
  }
  static const zantoCoreFuncs*& real() {
    static const zantoCoreFuncs* r = nullptr;
    return r;
  }
  static zantoCoreFuncs& table() {
    static zantoCoreFuncs t{};
    return t;
  }
  static std::map<zantoCoreImage*, References>& counts() {
    static std::map<zantoCoreImage*, References> c;
    return c;
  }
};

// A server over the plug-in base, as the texture layer, shader and nodes are made: the
// base, then the server class and host context, the image instance and the projections.
class TestPlugin : public zantoMapPlugin {
 public:
  TestPlugin(PluginType type, void* context = nullptr, HostGroupID parent = nullptr)
      : zantoMapPlugin(type) {
    setServerClassName(type == TextureLayer ? "TextureHandler" : type == Shader ? "ShaderHandler" : "NodeHandler");
    setHostContext(context);
    instance.Init("zantoMap", parent, nullptr, type != Node);
    const char* names[] = {"Planar", "Cylindrical", "Spherical", "Cubic", "Front", "UV"};
    for (int i = 0; i < (type == TextureLayer ? 5 : 6); ++i)
      instance.getTexture()->getProjectionPopup().AddEntry(names[i], static_cast<Texture::TxType>(i));
  }
  HostTextureLayerID getLayerID() const override {
    return pluginType == TextureLayer ? static_cast<HostTextureLayerID>(hostContext) : nullptr;
  }
  HostTextureID getTextureID() const override { return nullptr; }

  using zantoMapPlugin::instance;
};

// A view panel over the shared tables wired to one instance, as a server's interface
// callback makes it: values read and stored through the instance, its controls prepared
// by the plug-in base.
struct TestPanel {
  explicit TestPanel(TestPlugin& p) : plugin(&p) {
    xpanel.Create(hostapi::kViewPanel, all_controls);
    xpanel.Describe(all_datadesc, &get, &set);
    xpanel.SetInstance(this);
    p.PrepareView(xpanel);
  }
  static void* get(void* inst, unsigned long vid) {
    return static_cast<TestPanel*>(inst)->plugin->DataGet(static_cast<unsigned int>(vid));
  }
  static int set(void* inst, unsigned long vid, void* value) {
    auto* self = static_cast<TestPanel*>(inst);
    return self->plugin->DataSet(self->xpanel, static_cast<unsigned int>(vid), value);
  }
  simhost::XPanels::Panel& sim() { return *simhost::LiveInstances<simhost::XPanels>::current()->find(xpanel.getID()); }

  TestPlugin* plugin;
  hkit::XPanel xpanel;
};

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setSystemID(simhost::Host::kLayout);
    ASSERT_TRUE(module.loadLinked(&_mod_descrip)) << module.error();
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    content = dir / "content/";
    std::filesystem::create_directories(content);
    host.service<simhost::Directories>().setDirectory("Content", content);
    host.service<simhost::Directories>().setDirectory("Images", content);
    CountingCore::install(host);
    core = &CountingCore::table();
    proxy = core->zc_get_proxy_status();
    fprime = core->zc_get_FPrime_status();
  }
  void TearDown() override {
    core->zc_set_proxy_status(proxy);
    core->zc_set_FPrime_status(fprime);
    // Every test lets go of what it took: nothing stays open, every handle is balanced.
    EXPECT_EQ(core->zc_imageCount(), 0);
    for (const auto& [image, refs] : CountingCore::counts()) EXPECT_EQ(refs.held(), 0) << image;
  }

  // A tiled, mip-mapped file in the content directory: RGB of one value, or the given
  // channels.
  std::string image(const std::string& name, float value = 0.5f,
                    std::vector<std::pair<std::string, Imf::PixelType>> channels = {
                        {"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}}) {
    testimg::ExrLayout layout;
    layout.width = layout.height = 32;
    layout.channels = std::move(channels);
    const std::string path = content + name;
    testimg::writeTiled(path, layout, [value](int, int, int, int) { return value; });
    return path;
  }
  // A value stored as a panel would, without a panel (nothing to refresh).
  static int set(TestPlugin& p, unsigned int id, int value) {
    hkit::XPanel none;
    return p.DataSet(none, id, &value);
  }
  static int set(TestPanel& panel, unsigned int id, int value) {
    return panel.plugin->DataSet(panel.xpanel, id, &value);
  }
  // The integer value of a control; -1 when the instance hands out none.
  static int get(TestPlugin& p, unsigned int id) {
    const void* v = p.DataGet(id);
    return v ? *static_cast<const int*>(v) : -1;
  }
  static References refs(zantoCoreImage* image) { return CountingCore::counts()[image]; }
  static int held(zantoCoreImage* image) { return refs(image).held(); }

  simhost::Scene& scene() { return host.service<simhost::Scene>(); }
  simhost::Messages& messages() { return host.service<simhost::Messages>(); }
  simhost::Commands& commands() { return host.service<simhost::Commands>(); }
  simhost::FileRequests& requests() { return host.service<simhost::FileRequests>(); }
  simhost::Envelopes& envelopes() { return host.service<simhost::Envelopes>(); }
  simhost::ComRing& ring() { return host.service<simhost::ComRing>(); }
  simhost::Textures& textures() { return host.service<simhost::Textures>(); }
  simhost::Meshes& meshes() { return host.service<simhost::Meshes>(); }
  simhost::XPanels& panels() { return host.service<simhost::XPanels>(); }

  simhost::Host host;
  testimg::TempDir dir;
  simhost::Module module;
  std::string content;
  const zantoCoreFuncs* core = nullptr;
  bool proxy = true, fprime = false;
};

}  // namespace plugintest
