// The command buttons on the texture layer's own panel, pressed as a user presses them:
// image information, free memory, a proxy image and the OpenGL proxy layer in the
// texture that holds the layer.
#include <gtest/gtest.h>

#include "hostapi/textures.h"
#include "mapping/PanelCommands.h"
#include "mapping/Proxy.h"
#include "servers/ServerFixture.h"
#include "simhost/FileIO.h"
#include "simhost/Panels.h"

namespace {

class PanelButtons : public servertest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    const std::string settings = dir / "settings/";
    std::filesystem::create_directories(settings);
    host.service<simhost::FileIO>().setBaseDirectory(settings);
    server = std::make_unique<simhost::HandlerServer>(simhost::HandlerKind::Texture,
                                                      record(hostapi::kTextureHandlerClass).activate);
    ASSERT_EQ(server->activate(hostapi::kTextureHandlerVersion), hostapi::kActivated);
    texture = textures().addTexture();
    layer = textures().addLayer(texture, hostapi::kProceduralLayer);
  }
  void TearDown() override {
    server.reset();
    ServerTest::TearDown();
  }

  std::unique_ptr<simhost::HandlerServer> server;
  HostTextureID texture = nullptr;
  HostTextureLayerID layer = nullptr;
};

TEST_F(PanelButtons, OnTheTextureLayersPanel) {
  HostInstance i = server->create(layer);
  ASSERT_NE(i, nullptr);
  LWXPanelID id = nullptr;
  ASSERT_EQ(server->openInterface(record(hostapi::kTextureInterfaceClass).activate, i, 4, &id), 0);
  simhost::XPanels::Panel& panel = panelOf(id);
  pick(panel, image("wall.exr"));

  panel.press(ZC_IMAGE_INFORMATION);
  ASSERT_EQ(host.service<simhost::Panels>().all().size(), 1u);
  EXPECT_EQ(host.service<simhost::Panels>().all()[0]->title, "zantoMap: Image information");
  panel.press(ZC_FREE_MEMORY);
  ASSERT_EQ(messages().ofKind("info").size(), 1u);
  EXPECT_EQ(messages().ofKind("info")[0].line1, "zantoMap:");

  panels().scriptSession([](simhost::XPanels::Panel& form) {
    EXPECT_EQ(form.title(), "zantoMap: Create Proxy Image");
    form.pickRow(PX_SIZE_PRESETS, 0);
    return 1;
  });
  panel.press(ZC_CREATE_PROXY);
  EXPECT_EQ(messages().ofKind("info").back().line1, "Proxy Texture created:");
  ASSERT_EQ(host.service<simhost::Images>().list().size(), 1u);  // loaded back

  // The proxy layer goes to the texture that holds this layer, placed as this layer is.
  const double size[3] = {2, 3, 4};
  textures().setParam(layer, 2, size);
  panels().scriptSession([](simhost::XPanels::Panel& form) {
    EXPECT_EQ(form.title(), "zantoMap: Create openGL Preview Layer");
    form.pickRow(PX_SIZE_PRESETS, 0);
    return 1;
  });
  messages().scriptAnswers({1});  // wall.png exists: overwrite it
  panel.press(ZC_OGL_LAYER);
  const auto layers = textures().layers(texture);
  ASSERT_EQ(layers.size(), 2u);
  LWImageID shown = nullptr;
  ASSERT_TRUE(textures().param(layers[1], kLayerImageTag, &shown));
  EXPECT_EQ(host.service<simhost::Images>().find(shown)->name, "wall.png");
  double copied[3] = {0, 0, 0};
  ASSERT_TRUE(textures().param(layers[1], 2, copied));
  EXPECT_EQ(copied[2], 4.0);
  // Again: nothing asked, the same layer placed again.
  const std::size_t forms = panels().all().size();
  panel.press(ZC_OGL_LAYER);
  EXPECT_EQ(panels().all().size(), forms);
  EXPECT_EQ(textures().layers(texture).size(), 2u);
  EXPECT_EQ(panels().pendingSessions(), 0u);
  EXPECT_EQ(messages().ofKind("error").size(), 0u);
  server->destroy(i);
}

}  // namespace
