// The image browser tool as a user drives it: its panel over the shared control table,
// the image, layer and channel choice, the two module-wide switches, information, free
// memory, about and replace; references counted per handle through the core table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/zantoMapBrowser.h"
#include "framework/LayoutNonModalGenericAdaptor.h"
#include "mapping/PanelVocabulary.h"
#include "mapping/PluginFixture.h"
#include "simhost/FileIO.h"
#include "simhost/Handlers.h"
#include "simhost/Panels.h"

namespace {

using plugintest::PluginTest;
using plugintest::TestPlugin;

// What the browser's panel keeps of the shared control table.
const unsigned long kShown[] = {ZC_IMAGE,          ZC_LAYER,          ZC_CHANNEL,       ZC_PREVIEW,
                                ZC_LOW_RES_PREVIEW, ZC_IMAGE_INFORMATION, ZC_LOW_RES_FPRIME, ZC_REPLACE_IMAGE,
                                ZC_FREE_MEMORY,    ZC_ABOUT};
// Enabled only while an image is chosen.
const unsigned long kNeedImage[] = {ZC_IMAGE_INFORMATION, ZC_LAYER, ZC_CHANNEL, ZC_REPLACE_IMAGE};

class Browser : public PluginTest {
 protected:
  // A browser made and activated as the adaptor does; its panel as the host keeps it.
  simhost::XPanels::Panel& open() {
    browser = std::make_unique<zantoMapBrowser>();
    EXPECT_EQ(browser->Activate(), 0);
    simhost::XPanels::Panel* p = panels().find(browser->getXPanel().getID());
    EXPECT_NE(p, nullptr);
    return *p;
  }
  // An open image that the test holds and lets go of at the end; its popup row.
  int openImage(const std::string& name, std::vector<std::pair<std::string, Imf::PixelType>> channels = {
                                             {"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}}) {
    zantoCoreImage* img = core->zc_open(image(name, 0.5f, std::move(channels)).c_str());
    EXPECT_NE(img, nullptr);
    held.push_back(img);
    return core->zc_imageNumber(img) + 2;
  }
  void TearDown() override {
    // The browser keeps its image when it is destroyed; the test gives it back.
    if (browser) {
      int none = 0;
      browser->DataSet(ZC_IMAGE, &none);
      browser.reset();
    }
    for (zantoCoreImage* img : held) core->zc_close(img);
    PluginTest::TearDown();
  }
  simhost::Panels& classic() { return host.service<simhost::Panels>(); }

  std::unique_ptr<zantoMapBrowser> browser;
  std::vector<zantoCoreImage*> held;
};

TEST_F(Browser, ShowsItsTenControlsAndNeedsAnImageForInformationLayerChannelAndReplace) {
  const int row = openImage("a.exr");
  simhost::XPanels::Panel& p = open();
  EXPECT_TRUE(p.isOpen);
  for (unsigned long id : kShown) EXPECT_TRUE(p.exists(id)) << std::hex << id;
  for (unsigned long id : {ZC_PROJECTION, ZC_TEXTURE_QUALITY, ZC_OPEN_BROWSER, ZC_CREATE_PROXY, ZC_BRIGHTNESS})
    EXPECT_FALSE(p.exists(id)) << std::hex << id;
  for (unsigned long id : kNeedImage) EXPECT_FALSE(p.enabled(id)) << std::hex << id;
  for (unsigned long id : {ZC_IMAGE, ZC_LOW_RES_PREVIEW, ZC_LOW_RES_FPRIME, ZC_FREE_MEMORY, ZC_ABOUT})
    EXPECT_TRUE(p.enabled(id)) << std::hex << id;
  EXPECT_EQ(p.popupRows(ZC_IMAGE).at(static_cast<std::size_t>(row)), "a.exr");
  p.pickRow(ZC_IMAGE, row);
  for (unsigned long id : kNeedImage) EXPECT_TRUE(p.enabled(id)) << std::hex << id;
  EXPECT_EQ(browser->getImage(), held[0]);
  // The browser's popups use the image's first layer list: the combined groups, then one
  // per channel in the file's order.
  EXPECT_EQ(p.popupRows(ZC_CHANNEL), (std::vector<std::string>{"RGB", "Average", "Luminance", "B", "G", "R"}));
  EXPECT_FALSE(p.value(ZC_LAYER).present);  // one layer: no value
  p.pickRow(ZC_CHANNEL, 2);
  EXPECT_EQ(p.intValue(ZC_CHANNEL), 2);
  p.pickRow(ZC_IMAGE, 0);
  for (unsigned long id : kNeedImage) EXPECT_FALSE(p.enabled(id)) << std::hex << id;
  EXPECT_EQ(browser->getImage(), nullptr);
}

// Made by the adaptor once; a later activation shows the same panel and choice.
TEST_F(Browser, ReactivationShowsTheSamePanelAndChoice) {
  const int row = openImage("a.exr");
  simhost::GenericTool tool(&hkit::LayoutNonModalGenericAdaptor<zantoMapBrowser>::Activate);
  ASSERT_EQ(tool.activate(), 0);
  zantoMapBrowser* made = hkit::LayoutNonModalGenericAdaptor<zantoMapBrowser>::plugin;
  ASSERT_NE(made, nullptr);
  simhost::XPanels::Panel* p = panels().find(made->getXPanel().getID());
  ASSERT_NE(p, nullptr);
  p->pickRow(ZC_IMAGE, row);
  p->pickRow(ZC_CHANNEL, 3);
  p->close();
  const std::size_t panelsMade = panels().all().size();
  ASSERT_EQ(tool.activate(), 0);
  EXPECT_EQ(hkit::LayoutNonModalGenericAdaptor<zantoMapBrowser>::plugin, made);
  EXPECT_EQ(panels().all().size(), panelsMade);
  EXPECT_EQ(made->getXPanel().getID(), p->id());
  EXPECT_TRUE(p->isOpen);
  EXPECT_EQ(p->opens, 2);
  EXPECT_EQ(p->intValue(ZC_IMAGE), row);
  EXPECT_EQ(p->intValue(ZC_CHANNEL), 3);
  p->pickRow(ZC_IMAGE, 0);
}

TEST_F(Browser, TheSwitchesAreTheModuleWideOnesAndOnlyTurningPreviewOffWarns) {
  simhost::XPanels::Panel& p = open();
  TestPlugin texture(zantoMapPlugin::TextureLayer);
  struct Case {
    unsigned long id;
    int value;
    bool warns;
  } cases[] = {{ZC_LOW_RES_PREVIEW, 0, true},
               {ZC_LOW_RES_PREVIEW, 1, false},
               {ZC_LOW_RES_FPRIME, 1, false},
               {ZC_LOW_RES_FPRIME, 0, false}};
  for (const Case& c : cases) {
    messages().clear();
    EXPECT_EQ(p.setInt(c.id, c.value), hostapi::kRefreshFull);
    const bool on = c.id == ZC_LOW_RES_PREVIEW ? core->zc_get_proxy_status() : core->zc_get_FPrime_status();
    EXPECT_EQ(on, c.value != 0);
    EXPECT_EQ(p.intValue(c.id), c.value);
    // The plug-in panels read the same switch.
    EXPECT_EQ(get(texture, static_cast<unsigned int>(c.id)), c.value);
    const auto warnings = messages().ofKind("warning");
    ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u) << std::hex << c.id << " " << c.value;
    if (c.warns) {
      EXPECT_EQ(warnings[0].line1, "zantoMap");
      EXPECT_EQ(warnings[0].line2, "Turning off 'Low Res Preview' may severely slow down your Layout response time!");
    }
  }
}

TEST_F(Browser, InformationFreeMemoryAndAbout) {
  const int row = openImage("info.exr", {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}});
  simhost::XPanels::Panel& p = open();
  // Without an image the command says why (the button is ghosted then).
  browser->ButtonClick(ZC_IMAGE_INFORMATION);
  ASSERT_EQ(messages().ofKind("error").size(), 1u);
  EXPECT_EQ(messages().ofKind("error")[0].line1, "Sorry, I can't show information.");
  p.pickRow(ZC_IMAGE, row);
  p.press(ZC_IMAGE_INFORMATION);
  simhost::Panels::Panel* info = classic().all().back();
  EXPECT_EQ(info->title, "zantoMap: Image information");
  EXPECT_TRUE(info->destroyed);
  ASSERT_EQ(info->controls.size(), 1u);
  const std::vector<std::string>& lines = info->controls[0]->lines;
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Image: info.exr");
  EXPECT_EQ(lines[3].rfind("Size: 32 x 32 Pixels - 4 Bands - ", 0), 0u) << lines[3];
  // 32 x 32 x 4 half samples.
  EXPECT_EQ(lines[4], "Raw Size: 8.00 KB - Compression: 1:1");

  p.press(ZC_FREE_MEMORY);
  const auto infos = messages().ofKind("info");
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].line1, "zantoMap:");
  EXPECT_EQ(infos[0].line2, "0.00 Bytes Released");

  p.press(ZC_ABOUT);
  EXPECT_EQ(classic().all().back()->title, "About zantoMap");
  EXPECT_EQ(classic().live().size(), 0u);
}

TEST_F(Browser, ReplaceByATiledFileInsideContentPassesTheRelativeNameAndResetsTheChoice) {
  const int row = openImage("a.exr");
  image("b.exr", 0.25f);
  simhost::XPanels::Panel& p = open();
  p.pickRow(ZC_IMAGE, row);
  p.pickRow(ZC_CHANNEL, 4);
  const int refreshes = p.refreshes;
  requests().pick(content + "b.exr");
  p.press(ZC_REPLACE_IMAGE);
  const auto posted = requests().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].type, hostapi::kRequestLoad);
  EXPECT_EQ(posted[0].title, "Replace Image");
  EXPECT_EQ(posted[0].fileType, "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr");
  EXPECT_EQ(posted[0].baseName, "a.exr");
  EXPECT_EQ(std::string(core->zc_getFileName(held[0])), "b.exr");
  EXPECT_EQ(browser->getImage(), held[0]);  // the same handle, another file
  EXPECT_EQ(p.intValue(ZC_CHANNEL), 0);
  EXPECT_EQ(browser->getGroup(), nullptr);
  EXPECT_GT(p.refreshes, refreshes);
  EXPECT_TRUE(messages().ofKind("error").empty());
}

TEST_F(Browser, ReplaceWithoutAnswerOrWithAnUnsupportedFileKeepsTheImage) {
  const int row = openImage("a.exr");
  testimg::writeText(content + "notes.exr", "not a picture");
  simhost::XPanels::Panel& p = open();
  p.pickRow(ZC_IMAGE, row);

  // With FPrime in the scene the user is asked first; "No" opens no requester.
  scene().addServer(nullptr, "MasterHandler", "Fprime");
  messages().scriptAnswers({0});
  p.press(ZC_REPLACE_IMAGE);
  ASSERT_EQ(messages().ofKind("yesno").size(), 1u);
  EXPECT_EQ(messages().ofKind("yesno")[0].title, "zantoMap: Warning");
  EXPECT_EQ(messages().ofKind("yesno")[0].line1, "Replacing an image will crash LightWave 3D if you have FPrime rendering");
  EXPECT_TRUE(requests().posted().empty());

  // "Yes", then a cancelled requester: nothing happens.
  messages().scriptAnswers({1, 1});
  requests().cancel();
  p.press(ZC_REPLACE_IMAGE);
  EXPECT_EQ(requests().posted().size(), 1u);
  EXPECT_TRUE(messages().ofKind("error").empty());

  // A file neither the core nor a conversion opens.
  requests().pick(content + "notes.exr");
  p.press(ZC_REPLACE_IMAGE);
  const auto errors = messages().ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "notes.exr");
  EXPECT_EQ(errors[0].line2, "is not a supported image format");
  EXPECT_EQ(std::string(core->zc_getFileName(held[0])), content + "a.exr");
}

// A file the core cannot open goes through the single conversion's panel: OK reopens the
// image from the converted file, Cancel keeps it and names the picked file.
TEST_F(Browser, ReplaceByAScanLineFileConvertsItAndCancelKeepsTheImage) {
  const int row = openImage("a.exr");
  testimg::ExrLayout layout;
  layout.width = 24;
  layout.height = 16;
  testimg::writeScanline(content + "plain.exr", layout);
  // The single conversion keeps its settings file there.
  host.service<simhost::FileIO>().setBaseDirectory(content);
  simhost::XPanels::Panel& p = open();
  p.pickRow(ZC_IMAGE, row);
  auto& xpanels = panels();

  xpanels.scriptSession([](simhost::XPanels::Panel& conversion) {
    EXPECT_EQ(conversion.title(), "zantoMap Converter");
    return 0;
  });
  requests().pick(content + "plain.exr");
  p.press(ZC_REPLACE_IMAGE);
  auto errors = messages().ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "plain.exr");
  EXPECT_EQ(errors[0].line2, "is not a supported image format");
  EXPECT_EQ(std::string(core->zc_getFileName(held[0])), content + "a.exr");

  xpanels.scriptSession([](simhost::XPanels::Panel&) { return 1; });
  requests().pick(content + "plain.exr");
  p.press(ZC_REPLACE_IMAGE);
  EXPECT_EQ(messages().ofKind("error").size(), 1u);
  EXPECT_EQ(std::string(core->zc_getFileName(held[0])), content + "plain_tiled.exr");
  EXPECT_EQ(core->zc_getWidth(held[0]), 24);
  EXPECT_EQ(browser->getImage(), held[0]);
  EXPECT_EQ(xpanels.pendingSessions(), 0u);
}

TEST_F(Browser, WithoutTheCoreEverythingIsGhosted) {
  host.withhold(ZANTOCORE_GLOBAL);
  simhost::XPanels::Panel& p = open();
  const auto errors = messages().ofKind("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line1, "Error opening Global");
  EXPECT_EQ(errors[0].line2, "zantoMapCoreServices");
  for (unsigned long id : kShown) EXPECT_FALSE(p.enabled(id)) << std::hex << id;
  EXPECT_FALSE(p.value(ZC_LOW_RES_PREVIEW).present);
  // Nothing reaches for the missing table.
  int off = 0;
  EXPECT_EQ(browser->DataSet(ZC_LOW_RES_PREVIEW, &off), hostapi::kRefreshDefault);
  for (unsigned long id : kShown) browser->ButtonClick(static_cast<unsigned int>(id));
  p.readAll();
  EXPECT_EQ(messages().all().size(), 1u);
  EXPECT_TRUE(core->zc_get_proxy_status());
  host.withhold(ZANTOCORE_GLOBAL, false);
}

}  // namespace
