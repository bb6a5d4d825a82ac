// The command buttons of every instance panel: image information, free memory, the proxy
// image through the host's savers (its form, its settings file, the refusals that keep
// the streamed image and the user's files safe) and the OpenGL proxy layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "framework/File.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "mapping/PanelCommands.h"
#include "mapping/Proxy.h"
#include "simhost/BlockState.h"
#include "simhost/FileIO.h"
#include "simhost/Images.h"
#include "simhost/Panels.h"
#include "simhost/PictureFile.h"

namespace {

namespace fs = std::filesystem;
using plugintest::CountingCore;
using plugintest::PluginTest;
using plugintest::TestPanel;
using plugintest::TestPlugin;
using Type = zantoMapPlugin::PluginType;
using Form = simhost::XPanels::Panel;
using Channels = std::vector<std::pair<std::string, Imf::PixelType>>;

// A server whose proxy layers go to a host texture of the test's.
class LayerPlugin : public TestPlugin {
 public:
  // Takes a texture handle made by the fixture; the base is always built as a Shader instance, so
  // the layer tests run on that one plugin type.
  explicit LayerPlugin(HostTextureID t) : TestPlugin(Type::Shader), texture(t) {}
  HostTextureID getTextureID() const override { return texture; }
  HostTextureID texture;
};

// Fixture that gives each test its own settings directory under the fixture's directory. Both
// modal forms and message boxes are answered from scripts, so a test queues its session or answers
// first and only then presses the button or calls createProxy.
class PanelCommands : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // The trailing slash matters: settingsFile() appends the file name by plain concatenation.
    settings = dir / "settings/";
    fs::create_directories(settings);
    // The settings file is opened by its bare name through hkit::File, and by full path through
    // settingsFile(). Both reach the same file only while the base directory is this one.
    host.service<simhost::FileIO>().setBaseDirectory(settings);
  }
  simhost::Images& images() { return host.service<simhost::Images>(); }
  // The image information uses these panels, while the proxy forms are XPanels reached through
  // panels(). A test that checks "nothing was opened" has to ask the right one of the two.
  simhost::Panels& classic() { return host.service<simhost::Panels>(); }
  // The user's session on the next modal form.
  void user(simhost::XPanels::Session session) { panels().scriptSession(std::move(session)); }
  // Flattens each error box to "line1 / line2", in the order raised, so one comparison checks the
  // count, the order and both lines of text.
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& m : messages().ofKind("error")) out.push_back(m.line1 + " / " + m.line2);
    return out;
  }
  std::string settingsFile() const { return settings + Proxy::kSettingsFile; }

  std::string settings;
};

// ---------------------------------------------------------------- free memory, information

// The core's memory figures as a test sets them: the first read, then the second.
std::uint64_t memoryFigures[2];
// At namespace scope because the replacement core functions are lambdas without captures and can
// reach no local state.
int memoryReads = 0;

// The released amount is the first memory reading minus the second. 1024 bytes are still shown as
// bytes and 1025 already as 1.00 KB, so the unit changes above 1024, not at it. 3 MB before and 1
// MB after give 2.00 MB.
TEST_F(PanelCommands, FreeMemoryReportsWhatThePurgeReleased) {
  // The read count picks the figure: read 0 returns the before value and read 1 the after value.
  // The remainder keeps the index within the array should the code read more often; the count
  // itself is checked for each case.
  CountingCore::table().zc_memUsed = [](zantoCoreImage*) { return memoryFigures[memoryReads++ % 2]; };
  CountingCore::table().zc_memFree = [](zantoCoreImage*) {};
  struct Case {
    std::uint64_t before, after;
    const char* text;
  } cases[] = {
      {0, 0, "0.00 Bytes Released"},
      {1024, 0, "1024.00 Bytes Released"},
      {1025, 0, "1.00 KB Released"},
      {3u << 20, 1u << 20, "2.00 MB Released"},
      // Render threads loaded tiles in between: nothing was released, not 16 EB.
      {100, 4196, "0.00 Bytes Released"},
  };
  TestPlugin p(Type::Shader);
  TestPanel panel(p);
  for (const Case& c : cases) {
    memoryFigures[0] = c.before;
    memoryFigures[1] = c.after;
    // Puts the next read back on the before figure, so a case does not depend on how often the
    // previous one read.
    memoryReads = 0;
    messages().clear();
    panel.sim().press(ZC_FREE_MEMORY);
    const auto infos = messages().ofKind("info");
    ASSERT_EQ(infos.size(), 1u) << c.text;
    EXPECT_EQ(infos[0].line1, "zantoMap:");
    EXPECT_EQ(infos[0].line2, c.text);
    // Exactly two reads: one on each side of the purge. A third would mean that the reported
    // difference may come from other readings than the pair set here.
    EXPECT_EQ(memoryReads, 2);
  }
}

TEST_F(PanelCommands, ImageInformationOfAHugeImageAndWithoutOne) {
  TestPlugin p(Type::TextureLayer);
  // No image is loaded yet, so the button must end in an error box and open no panel.
  p.ButtonClick(ZC_IMAGE_INFORMATION);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Sorry, I can't show information. / You need to have an image selected in\nto view "
                          "information about it."}));
  EXPECT_TRUE(classic().all().empty());

  p.instance.loadImage(image("huge.exr"));
  // The figures of a 4096 x 2048 image of four half channels, of which 16 MB are in memory.
  auto& t = CountingCore::table();
  // These four figures make the raw size: 4096 x 2048 pixels x 4 bands x 2 bytes = 67,108,864
  // bytes, which is the 64.00 MB expected below.
  t.zc_getWidth = [](zantoCoreImage*) { return 4096; };
  t.zc_getHeight = [](zantoCoreImage*) { return 2048; };
  t.zc_getBands = [](zantoCoreImage*) { return 4; };
  t.zc_getPixelDepth = [](zantoCoreImage*) { return 2; };
  // 16 MB against the 64 MB raw size gives the 25.00% in the last line.
  t.zc_memUsed = [](zantoCoreImage*) { return std::uint64_t{16} << 20; };
  p.ButtonClick(ZC_IMAGE_INFORMATION);
  ASSERT_EQ(classic().all().size(), 1u);
  const simhost::Panels::Panel* info = classic().all().back();
  EXPECT_EQ(info->title, "zantoMap: Image information");
  ASSERT_EQ(info->controls.size(), 1u);
  const std::vector<std::string>& lines = info->controls[0]->lines;
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Image: huge.exr");
  EXPECT_EQ(lines[1], "File: " + content + "huge.exr");
  // rfind with position 0 is a starts-with test; what follows the band count is left unchecked.
  EXPECT_EQ(lines[3].rfind("Size: 4096 x 2048 Pixels - 4 Bands - ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "Raw Size: 64.00 MB - Compression: 1:1");
  EXPECT_EQ(lines[5], "Actual RAM Used: 16.00 MB (25.00% of the raw image size)");
}

// ---------------------------------------------------------------- the proxy form

TEST_F(PanelCommands, TheProxyFormPresetsAndFileFormat) {
  TestPlugin p(Type::Shader);
  p.instance.loadImage(image("big.exr"));
  // The lambda does not run here. It is queued, and the form runs it when the button press below
  // posts the form, so its expectations see the live controls.
  user([&](Form& f) {
    EXPECT_EQ(f.title(), "zantoMap: Create Proxy Image");
    EXPECT_EQ(f.shows(PX_ORIGINAL_SIZE), "32 x 32 Pixels");
    // Beside the image, with the chosen saver's extension; the built-in defaults.
    EXPECT_EQ(f.shows(PX_FILE_NAME), content + "big.png");
    EXPECT_EQ(f.popupRows(PX_FILE_FORMAT), (std::vector<std::string>{"PNG (.png)", "Portable Float Map (.pfm)"}));
    EXPECT_EQ(f.intValue(PX_FILE_FORMAT), 0);
    EXPECT_EQ(f.intValue(PX_WIDTH), 1024);
    EXPECT_EQ(f.intValue(PX_HEIGHT), 1024);
    EXPECT_EQ(f.intValue(PX_LOAD_BACK), 1);
    EXPECT_FALSE(f.exists(PX_USE_LOADED));
    EXPECT_FALSE(f.exists(PX_LOADED_IMAGE));
    EXPECT_EQ(f.popupRows(PX_SIZE_PRESETS).size(), 8u);
    // Preset rows count from 0: row 2 sets both sides to 256, and row 0, used by many tests here,
    // sets 64.
    f.pickRow(PX_SIZE_PRESETS, 2);
    EXPECT_EQ(f.intValue(PX_WIDTH), 256);
    EXPECT_EQ(f.intValue(PX_HEIGHT), 256);
    // A typed name with an extension that belongs to no listed saver. Picking a format swaps only
    // the extension and keeps the folder and stem: a.tga becomes a.pfm, then a.png.
    f.setText(PX_FILE_NAME, content + "a.tga");
    f.pickRow(PX_FILE_FORMAT, 1);
    EXPECT_EQ(f.shows(PX_FILE_NAME), content + "a.pfm");
    f.pickRow(PX_FILE_FORMAT, 0);
    EXPECT_EQ(f.shows(PX_FILE_NAME), content + "a.png");
    // The session's result is the user's answer: 0 cancels the form and 1 accepts it.
    return 0;
  });
  p.ButtonClick(ZC_CREATE_PROXY);
  // Shows that the form really was posted. Without this check, a button that did nothing would
  // pass the remaining expectations, as the session's own checks would not have run.
  EXPECT_EQ(panels().pendingSessions(), 0u);
  // Cancelled: nothing written, no defaults, nothing said.
  EXPECT_TRUE(images().saves().empty());
  // Defaults are stored for an accepted form only; a cancelled one leaves no file behind.
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_TRUE(messages().all().empty());
  EXPECT_TRUE(panels().live().empty());
}

TEST_F(PanelCommands, WithoutAnImageNothingIsAsked) {
  TestPlugin p(Type::Shader);
  p.ButtonClick(ZC_CREATE_PROXY);
  // The same refusal has to come from createProxy itself, not just from the button, which is why
  // the text is expected twice.
  EXPECT_EQ(createProxy(nullptr), nullptr);
  const std::string text =
      "Sorry, I can't create a proxy. / You need to have an image selected in the preview\nto be able to create a "
      "Proxy.";
  EXPECT_EQ(errors(), (std::vector<std::string>{text, text}));
  EXPECT_TRUE(panels().all().empty());
}

// One proxy per band count, through the form accepted as shown: the pixmap type follows
// the bands, the proxy is written as a PNG and loaded back into the host.
TEST_F(PanelCommands, BandsChooseThePixmapType) {
  // One, three and five channels. The five-channel case shows that bands beyond the fourth do not
  // prevent a proxy: it is still made as RGBA.
  struct Case {
    Channels channels;
    int type;
    bool colour, alpha;
  } cases[] = {
      {{{"Y", Imf::HALF}}, hostapi::kPixmapGreyFloat, false, false},
      {{{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}}, hostapi::kPixmapRgbFloat, true, false},
      {{{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}, {"Z", Imf::FLOAT}},
       hostapi::kPixmapRgbaFloat, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Naming by channel count gives bands1, bands3 and bands5. The differing names keep a later
    // case from meeting an earlier proxy and raising the overwrite question.
    const std::string name = "bands" + std::to_string(c.channels.size());
    TestPlugin p(Type::Shader);
    p.instance.loadImage(image(name + ".exr", 0.5f, c.channels));
    user([](Form& f) {
      f.pickRow(PX_SIZE_PRESETS, 0);
      return 1;
    });
    // With loading back on, which is the default, the result is the host's image for the written
    // file; it is null when nothing was loaded.
    const LWImageID loaded = createProxy(p.instance.getImage());
    // The host's list of saves grows over the cases, so the expected size is the number of cases
    // run so far and back() is the current one.
    ASSERT_EQ(images().saves().size(), static_cast<std::size_t>(++n));
    const simhost::Images::Saved saved = images().saves().back();
    EXPECT_EQ(saved.pixmapType, c.type) << name;
    EXPECT_EQ(saved.fileName, content + name + ".png");
    EXPECT_TRUE(saved.ok);
    ASSERT_NE(loaded, nullptr) << name;
    const simhost::Images::Picture* picture = images().find(loaded);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->colour, c.colour) << name;
    EXPECT_EQ(picture->alpha, c.alpha) << name;
    const auto infos = messages().ofKind("info");
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().line1, "Proxy Texture created:");
    EXPECT_EQ(infos.back().line2, content + name + ".png");  // directly in Content: absolute
  }
  // Checked after all the cases: a pixmap that is handed to a saver must be released again,
  // whichever type it had.
  EXPECT_EQ(images().livePixmaps(), 0);
  EXPECT_TRUE(errors().empty());
  // The status line, on this host's version.
  const auto sent = commands().commands();
  // Each text is looked up on its own, so this proves that it was sent but not in which order.
  for (const char* s : {"StatusMsg Creating Proxy", "StatusMsg {0.000000}Converting Proxy", "StatusMsg Saving Proxy",
                        "StatusMsg Loading Proxy", "StatusMsg Proxy Generated"})
    EXPECT_NE(std::find(sent.begin(), sent.end(), s), sent.end()) << s;
}

// Four bands without an alpha channel (colour and depth) make an RGBA proxy whose picture
// has no alpha to show: it is opaque, not a transparent picture nobody can see.
TEST_F(PanelCommands, AProxyWithoutAlphaIsOpaque) {
  TestPlugin p(Type::Shader);
  p.instance.loadImage(image("depth.exr", 0.5f, {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF},
                                                 {"Z", Imf::FLOAT}}));
  user([](Form& f) {
    f.pickRow(PX_SIZE_PRESETS, 0);
    // The host's copy is not needed here, as the test examines the written file. createProxy then
    // returns null even on success, so its result is ignored and the save record is checked
    // instead.
    f.setInt(PX_LOAD_BACK, 0);
    return 1;
  });
  createProxy(p.instance.getImage());
  ASSERT_EQ(images().saves().size(), 1u);
  EXPECT_EQ(images().saves()[0].pixmapType, hostapi::kPixmapRgbaFloat);
  simhost::PictureData written;
  ASSERT_TRUE(simhost::readPicture(content + "depth.png", written));
  ASSERT_TRUE(written.alpha);
  // The exact size, 64 x 64 pixels of four floats, is asserted first because the loop below reads
  // the fourth value of each group and index 0 is read after it.
  ASSERT_EQ(written.rgba.size(), 64u * 64u * 4u);
  int transparent = 0;
  // Steps from pixel to pixel; offset 3 is the alpha value. Counting the misses gives one failure
  // with a number instead of thousands of messages.
  for (std::size_t i = 0; i < written.rgba.size(); i += 4) transparent += written.rgba[i + 3] != 1.0f;
  EXPECT_EQ(transparent, 0);
  // The tolerance is one 8-bit step: 0.5 lies between 127/255 and 128/255 and has no exact value
  // at that depth.
  EXPECT_NEAR(written.rgba[0], 0.5f, 1.0f / 255);
}

TEST_F(PanelCommands, RefusedAndFailedProxiesAreNeverReportedAsCreated) {
  TestPlugin p(Type::Shader);
  const std::string source = image("src.exr");
  p.instance.loadImage(source);
  // The three extra savers each reach another refusal. This one names a proper extension, so the
  // request passes the name checks and fails only when the file is to be written. The returned
  // index serves as the row in the format popup.
  const int failing = images().addSaver("Broken (.png)", simhost::Images::Writes::Nothing);
  // Has no extension in parentheses, so no file type can be derived from its name, even though the
  // typed file name has one.
  const int bare = images().addSaver("Raw bytes", simhost::Images::Writes::Png);
  // Its extension makes the form propose src.exr beside the source, which is the source itself. As
  // it writes PNG data, a missing refusal would show as changed bytes at the end.
  const int evil = images().addSaver("Tiled (.exr)", simhost::Images::Writes::Png);
  // Read before any attempt, to compare with the file after all of them.
  const std::string sourceBytes = [&] {
    std::ifstream in(source, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // With yes as the standing answer, no refusal below can be owed to a declined question; the
  // cases must be stopped by the checks themselves.
  messages().setFallbackAnswer(1);  // every question answered yes
  struct Case {
    const char* what;
    int saver;
    // In the expected texts an @ stands for the content directory, which is known only at run
    // time. Texts without one are compared as they are.
    std::string name;  // typed; empty keeps the shown one
    int width;
    std::string error;
  } cases[] = {
      {"a saver that fails", failing, content + "a.png", 64, "The image saver \"Broken (.png)\" could not write @a.png"},
      {"a saver naming no extension", bare, content + "b.png", 64,
       "The file format \"Raw bytes\" names no file extension"},
      {"the streamed image itself", evil, "", 64,
       "File @src.exr is an image zantoMap has open and cannot be overwritten"},
      {"the same file through another path", 0, content + "./src.exr", 64,
       "File ./src.exr is an image zantoMap has open and cannot be overwritten"},
      {"a name without extension", 0, content + "plain", 64, "The proxy file name @plain has no extension"},
      {"no width", 0, "", 0, "Proxy width 0 is outside 1 to 16384 pixels"},
      {"too wide", 0, "", 16385, "Proxy width 16385 is outside 1 to 16384 pixels"},
  };
  for (const Case& c : cases) {
    messages().clear();
    user([&](Form& f) {
      // The format comes before the name, because picking a format rewrites the extension in the
      // name field. The typed name must reach createProxy as it was typed, above all the one
      // without an extension.
      f.pickRow(PX_FILE_FORMAT, c.saver);
      if (!c.name.empty()) f.setText(PX_FILE_NAME, c.name);
      f.setInt(PX_WIDTH, c.width);
      // A valid height throughout, so the width is the only size that can be refused. The widths 0
      // and 16385 lie just outside the two limits.
      f.setInt(PX_HEIGHT, 8);
      return 1;
    });
    EXPECT_EQ(createProxy(p.instance.getImage()), nullptr) << c.what;
    std::string error = c.error;
    if (const std::size_t at = error.find('@'); at != std::string::npos) error.replace(at, 1, content);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Proxy Texture creation failed: / " + error})) << c.what;
    EXPECT_TRUE(messages().ofKind("info").empty()) << c.what;
    // The refusals come before the overwrite question. The user is not asked about a file that
    // would then be refused anyway, and a yes cannot override the check on open images.
    EXPECT_TRUE(messages().ofKind("yesno").empty()) << c.what;
  }
  // The failing saver leaves no file at the requested path.
  EXPECT_FALSE(fs::exists(content + "a.png"));
  std::ifstream in(source, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sourceBytes);
  // The streamed image must also still answer in the core, not just be intact on disk.
  EXPECT_NE(core->zc_getWidth(p.instance.getImage()), 0);
}

TEST_F(PanelCommands, AnExistingProxyIsOverwrittenOnlyAfterYes) {
  TestPlugin p(Type::Shader);
  p.instance.loadImage(image("pic.exr"));
  const std::string proxy = content + "pic.png";
  // The temporary stream is closed at the end of this statement, so the seven bytes are on disk
  // before the proxy is requested.
  std::ofstream(proxy) << "keep me";
  const auto accept = [](Form& f) {
    f.pickRow(PX_SIZE_PRESETS, 0);
    f.setInt(PX_LOAD_BACK, 0);
    return 1;
  };
  // One answer for each of the two attempts: no to the first, yes to the second.
  messages().scriptAnswers({0, 1});
  user(accept);
  EXPECT_EQ(createProxy(p.instance.getImage()), nullptr);
  ASSERT_EQ(messages().ofKind("yesno").size(), 1u);
  const simhost::Message asked = messages().ofKind("yesno")[0];
  EXPECT_EQ(asked.title, "zantoMap V1.6a");
  EXPECT_EQ(asked.line1, "File " + proxy + " exists already");
  EXPECT_EQ(asked.line2, "Would you like to overwrite it?");
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Proxy Texture creation failed: / File exists, overwrite cancelled by the user."}));
  // Still the seven bytes of "keep me": after a no the file has not even been truncated.
  EXPECT_EQ(fs::file_size(proxy), 7u);

  user(accept);
  EXPECT_EQ(createProxy(p.instance.getImage()), nullptr);  // written, not loaded back
  simhost::PictureData written;
  ASSERT_TRUE(simhost::readPicture(proxy, written));
  EXPECT_EQ(written.width, 64);
  // Confirms that the null result above comes from loading back being off, and that no host image
  // was left in the list.
  EXPECT_TRUE(images().list().empty());
}

// ---------------------------------------------------------------- the settings file

TEST_F(PanelCommands, TheSettingsFileRoundTripAndItsRefusals) {
  TestPlugin p(Type::Shader);
  p.instance.loadImage(image("cfg.exr"));
  // Each value differs from its built-in default (1024, 1024, row 0, on), so a value that was not
  // stored would show up in the next form.
  user([](Form& f) {
    f.setInt(PX_WIDTH, 300);
    f.setInt(PX_HEIGHT, 200);
    f.pickRow(PX_FILE_FORMAT, 1);
    f.setInt(PX_LOAD_BACK, 0);
    return 1;
  });
  createProxy(p.instance.getImage());
  ASSERT_TRUE(fs::exists(settingsFile()));
  EXPECT_TRUE(fs::exists(content + "cfg.pfm"));
  // The next form starts from what the last accepted one chose.
  user([&](Form& f) {
    EXPECT_EQ(f.intValue(PX_WIDTH), 300);
    EXPECT_EQ(f.intValue(PX_HEIGHT), 200);
    EXPECT_EQ(f.intValue(PX_FILE_FORMAT), 1);
    EXPECT_EQ(f.intValue(PX_LOAD_BACK), 0);
    EXPECT_EQ(f.shows(PX_FILE_NAME), content + "cfg.pfm");
    // Cancelling keeps the file as the first form wrote it for the check of its blocks below.
    return 0;
  });
  createProxy(p.instance.getImage());

  // The blocks as written: VERS, then PDEF with the four values in order.
  std::vector<std::uint8_t> records;
  ASSERT_TRUE(simhost::FileIO::readFile(settingsFile(), records));
  std::vector<std::string> ids;
  // Collects the ids in file order, one level deep: a top-level block first, then its leaves. That
  // makes the nesting visible as the order of one flat list.
  for (const simhost::BlockRecord& r : simhost::parseRecords(records)) {
    if (r.block) ids.push_back(simhost::idText(r.id));
    for (const simhost::BlockRecord& leaf : r.children)
      if (leaf.block) ids.push_back(simhost::idText(leaf.id));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"VERS", "PDEF", "WIDT", "HEIG", "LOAD", "SAVR"}));

  // Sizes outside 1 to 16384 in the file are not taken, and the user is told.
  ProxySettings stored;
  // writeProxySettings stores these values as they are; the range check happens on reading. Both
  // sizes fall back to 1024 and are reported, while the saver index falls back to row 0 without a
  // line in the warning.
  stored.width = 0;
  stored.height = 16385;
  stored.saverIndex = 7;  // more savers than this host has
  {
    // The inner scope ends the file object before createProxy opens the same file for reading.
    hkit::File file(Proxy::kSettingsFile, hkit::File::Write, hostapi::kTextIO);
    ASSERT_TRUE(file.isOpen());
    writeProxySettings(hkit::SaveState(file.getSaveState()), stored);
  }
  user([](Form& f) {
    EXPECT_EQ(f.intValue(PX_WIDTH), 1024);
    EXPECT_EQ(f.intValue(PX_HEIGHT), 1024);
    EXPECT_EQ(f.intValue(PX_FILE_FORMAT), 0);
    return 0;
  });
  messages().clear();
  createProxy(p.instance.getImage());
  const auto warnings = messages().ofKind("warning");
  // Both bad sizes share one warning, joined by a line break, so the user does not have to dismiss
  // a box for each value.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line1, Proxy::kSettingsFile);
  EXPECT_EQ(warnings[0].line2,
            "Proxy width 0 is outside 1 to 16384 pixels\nProxy height 16385 is outside 1 to 16384 pixels");
}

TEST(ProxySettingsReader, TakesBlocksInAnyOrderAndSkipsOthers) {
  // PDEF with the leaves reversed and an unknown one, before VERS.
  simhost::BlockWriter w;
  // Works on blocks in memory, without host or fixture. The second argument of beginBlk is true
  // for a leaf that holds a value and false for PDEF, which holds other blocks.
  const hkit::SaveState s(w.state());
  const LWBlockIdent pdef{hostapi::fourCC('P', 'D', 'E', 'F'), "ProxyDefaults"};
  const LWBlockIdent savr{hostapi::fourCC('S', 'A', 'V', 'R'), "SaverIndex"};
  const LWBlockIdent load{hostapi::fourCC('L', 'O', 'A', 'D'), "LoadBackToLW"};
  const LWBlockIdent heig{hostapi::fourCC('H', 'E', 'I', 'G'), "Height"};
  const LWBlockIdent xtra{hostapi::fourCC('X', 'T', 'R', 'A'), "Extra"};
  const LWBlockIdent vers{hostapi::fourCC('V', 'E', 'R', 'S'), "Version"};
  const int saver = 1, height = 77, junk = 5;
  // Neither 0 nor 1, to pin down how the flag is read: any test for non-zero would turn loading
  // back on.
  const unsigned char two = 2;
  const short version = 9;
  s.beginBlk(pdef, false);
  s.beginBlk(savr, true), s.writeI4(&saver, 1), s.endBlk();
  // The unknown leaf sits between known ones. If the reader did not skip its value, the leaves
  // after it would be misread, and height would not come out as 77.
  s.beginBlk(xtra, true), s.writeI4(&junk, 1), s.endBlk();
  s.beginBlk(load, true), s.writeU1(&two, 1), s.endBlk();
  s.beginBlk(heig, true), s.writeI4(&height, 1), s.endBlk();
  s.endBlk();
  s.beginBlk(vers, true), s.writeI2(&version, 1), s.endBlk();
  simhost::BlockReader r(w.bytes());
  ProxySettings read;
  // An empty result means no complaint: the unknown leaf, the missing width and version 9 are all
  // accepted.
  EXPECT_EQ(readProxySettings(hkit::LoadState(r.state()), read), "");
  EXPECT_EQ(read.saverIndex, 1);
  EXPECT_FALSE(read.loadBack);  // only 1 means yes
  EXPECT_EQ(read.height, 77);
  // A value that is absent keeps what the structure held before, here the built-in default.
  EXPECT_EQ(read.width, 1024);  // not in the file
}

// ---------------------------------------------------------------- the proxy layer

class ProxyLayer : public PanelCommands {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the texture is added to the host it prepares.
    PanelCommands::SetUp();
    texture = textures().addTexture();
  }
  HostTextureID texture = nullptr;
  LWImageID hostImageOf(HostTextureLayerID layer) {
    // Starts as null, so a layer for which the call below stores nothing reads as having no image.
    LWImageID image = nullptr;
    textures().param(layer, kLayerImageTag, &image);
    return image;
  }
};

TEST_F(ProxyLayer, MadeOnceThenOnlyPlacedAgain) {
  LayerPlugin p(texture);
  p.instance.loadImage(image("big.exr"));
  // The user's default is not to load proxies back; the layer's proxy is loaded all the
  // same, and the default stays.
  ProxySettings defaults;
  defaults.loadBack = false;
  {
    // Closed by the end of this scope, before the button press reads and later rewrites the
    // settings.
    hkit::File file(Proxy::kSettingsFile, hkit::File::Write, hostapi::kTextIO);
    writeProxySettings(hkit::SaveState(file.getSaveState()), defaults);
  }
  user([](Form& f) {
    EXPECT_EQ(f.title(), "zantoMap: Create openGL Preview Layer");
    // The load-back choice is not offered here: a layer needs an image in the host, so the proxy
    // has to be loaded whatever the default says.
    EXPECT_FALSE(f.exists(PX_LOAD_BACK));
    EXPECT_EQ(f.intValue(PX_USE_LOADED), 0);
    EXPECT_FALSE(f.enabled(PX_LOADED_IMAGE));
    // With "use loaded" off, the controls for making a new proxy are open and the image list is
    // greyed; switching it on reverses this.
    for (unsigned long id : {PX_SIZE_PRESETS, PX_WIDTH, PX_HEIGHT, PX_FILE_FORMAT, PX_FILE_NAME})
      EXPECT_TRUE(f.enabled(id)) << std::hex << id;
    f.pickRow(PX_SIZE_PRESETS, 0);
    return 1;
  });
  p.ButtonClick(ZC_OGL_LAYER);
  const auto layers = textures().layers(texture);
  ASSERT_EQ(layers.size(), 1u);
  const LWImageID shown = hostImageOf(layers[0]);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(images().find(shown)->name, "big.png");
  EXPECT_TRUE(errors().empty());
  {
    hkit::File file(Proxy::kSettingsFile, hkit::File::Read, hostapi::kTextIO);
    ASSERT_TRUE(file.isOpen());
    ProxySettings stored;
    EXPECT_EQ(readProxySettings(hkit::LoadState(file.getLoadState()), stored), "");
    // The forced loading must not leak into the stored defaults, or the next ordinary proxy would
    // be loaded back against the user's choice.
    EXPECT_FALSE(stored.loadBack);
    EXPECT_EQ(stored.width, 64);  // what the form chose is kept
  }

  // The instance moves; the second press asks nothing and places the same layer again.
  p.instance.getTexture()->getPosition().x = 3.5;
  // No session is queued for the second press. The number of forms must stay the same, which shows
  // that the layer was found by its image name (big.exr against big.png) before any form was
  // posted.
  const std::size_t posts = panels().all().size();
  p.ButtonClick(ZC_OGL_LAYER);
  EXPECT_EQ(panels().all().size(), posts);
  EXPECT_EQ(textures().layers(texture).size(), 1u);
  double position[3] = {0, 0, 0};
  ASSERT_TRUE(textures().param(layers[0], 0, position));
  EXPECT_EQ(position[0], 3.5);
  // Still the single save of the first press: placing the layer again does not rebuild the proxy.
  EXPECT_EQ(images().saves().size(), 1u);
}

TEST_F(ProxyLayer, ALoadedImageAndItsRowAreRemembered) {
  LayerPlugin p(texture);
  p.instance.loadImage(image("tex.exr"));
  // Added ahead of the wanted image so that a row off by one is noticed. Row 0 is "(none)", row 1
  // this image and row 2 the preview.
  images().add("other.png", 4, 4, true, false);
  const LWImageID preview = images().add("preview.png", 4, 4, true, false);
  user([](Form& f) {
    // Switching this on must update the other controls at once, while the form is still open.
    f.setInt(PX_USE_LOADED, 1);
    EXPECT_TRUE(f.enabled(PX_LOADED_IMAGE));
    EXPECT_FALSE(f.enabled(PX_WIDTH));
    EXPECT_EQ(f.popupRows(PX_LOADED_IMAGE), (std::vector<std::string>{"(none)", "other.png", "preview.png"}));
    f.pickRow(PX_LOADED_IMAGE, 2);
    return 1;
  });
  p.ButtonClick(ZC_OGL_LAYER);
  ASSERT_EQ(textures().layers(texture).size(), 1u);
  EXPECT_EQ(hostImageOf(textures().layers(texture)[0]), preview);
  // An image that is already loaded is used directly; nothing is converted or written.
  EXPECT_TRUE(images().saves().empty());

  // "(none)" is no image: no layer, not the first image of the list. The form shows the
  // last choices (another image, so no layer is found for it).
  LayerPlugin q(texture);
  q.instance.loadImage(image("second.exr"));
  user([](Form& f) {
    EXPECT_EQ(f.intValue(PX_USE_LOADED), 1);
    // The choice was made through another plugin object, so it is kept for the whole module and
    // not per instance.
    EXPECT_EQ(f.intValue(PX_LOADED_IMAGE), 2);
    f.pickRow(PX_LOADED_IMAGE, 0);
    return 1;
  });
  q.ButtonClick(ZC_OGL_LAYER);
  EXPECT_EQ(textures().layers(texture).size(), 1u);
  // Reset the module-wide choices for the other tests.
  user([](Form& f) {
    // These choices outlive the test because they are module-wide. Leaving "use loaded" on would
    // change what the next layer form shows and does.
    f.setInt(PX_USE_LOADED, 0);
    f.pickRow(PX_SIZE_PRESETS, 0);
    return 1;
  });
  q.ButtonClick(ZC_OGL_LAYER);
  EXPECT_EQ(textures().layers(texture).size(), 2u);
}

TEST_F(ProxyLayer, WithoutTextureOrImageNothingChanges) {
  TestPlugin none(Type::Shader);  // no host texture
  // Has an image but no texture, and the next plugin the reverse, so each of the two errors has
  // just one possible cause.
  none.instance.loadImage(image("a.exr"));
  none.ButtonClick(ZC_OGL_LAYER);
  LayerPlugin empty(texture);  // no image
  empty.ButtonClick(ZC_OGL_LAYER);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Sorry, I can't create an openGL proxy layer. / You need to have an existing texture "
                          "layer on the RGB channel.",
                          "Sorry, I can't create a proxy. / You need to have an image selected in the "
                          "preview\nto be able to create a Proxy."}));
  // Both conditions are checked before a form is posted, so the user fills in nothing in vain.
  EXPECT_TRUE(panels().all().empty());
  EXPECT_TRUE(textures().layers(texture).empty());

  // A proxy that cannot be made adds no layer.
  LayerPlugin failing(texture);
  failing.instance.loadImage(image("b.exr"));
  messages().clear();
  user([](Form& f) {
    f.setInt(PX_WIDTH, 0);
    return 1;
  });
  failing.ButtonClick(ZC_OGL_LAYER);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Proxy Texture creation failed: / Proxy width 0 is outside 1 to 16384 pixels"}));
  EXPECT_TRUE(textures().layers(texture).empty());

  // Written but not loaded back, or loaded but the host adds no layer: said, no layer.
  const auto accept = [](Form& f) {
    f.pickRow(PX_SIZE_PRESETS, 0);
    return 1;
  };
  messages().clear();
  // Without this global the proxy file is still written but cannot be loaded into the host, which
  // separates a loading failure from a saving one.
  host.withhold(hostapi::kImageList5Global);
  user(accept);
  failing.ButtonClick(ZC_OGL_LAYER);
  // Given back before the next attempt, so that loading succeeds and only the refused layer can
  // fail.
  host.withhold(hostapi::kImageList5Global, false);
  textures().refuseLayerAdds(true);
  messages().scriptAnswers({1});  // b.png exists now: overwrite
  user(accept);
  failing.ButtonClick(ZC_OGL_LAYER);
  EXPECT_EQ(errors(), (std::vector<std::string>{
                          "Sorry, I can't create an openGL proxy layer. / LightWave could not load the proxy " +
                              content + "b.png",
                          "Sorry, I can't create an openGL proxy layer. / LightWave added no texture layer."}));
  EXPECT_TRUE(textures().layers(texture).empty());
}

TEST_F(ProxyLayer, FindsLayersByTheImageNameWithoutItsExtension) {
  // Not an image layer, yet it is given the big_proxy image below. It comes first in the texture,
  // so a search that ignored the layer type would return it.
  const HostTextureLayerID gradient = textures().addLayer(texture, 2);
  // An image layer with no image set; the search has to pass over it without a name to compare.
  const HostTextureLayerID empty = textures().addLayer(texture, hostapi::kImageLayer);
  const HostTextureLayerID other = textures().addLayer(texture, hostapi::kImageLayer);
  const HostTextureLayerID notbig = textures().addLayer(texture, hostapi::kImageLayer);
  const HostTextureLayerID proxy = textures().addLayer(texture, hostapi::kImageLayer);
  const LWImageID a = images().add("other.png", 1, 1, true, false);
  const LWImageID b = images().add("notbig.png", 1, 1, true, false);
  const LWImageID c = images().add("big_proxy.png", 1, 1, true, false);
  textures().setParam(gradient, kLayerImageTag, &c);
  textures().setParam(other, kLayerImageTag, &a);
  textures().setParam(notbig, kLayerImageTag, &b);
  textures().setParam(proxy, kLayerImageTag, &c);
  (void)empty;
  // The extension is dropped and "big" is looked for anywhere in the image name. Both notbig.png
  // and big_proxy.png contain it, and the layer added earlier is returned.
  EXPECT_EQ(findTextureLayer(texture, "big.exr").getID(), notbig);
  EXPECT_EQ(findTextureLayer(texture, "big_proxy").getID(), proxy);
  EXPECT_TRUE(findTextureLayer(texture, "missing.exr").isNull());
  // A null texture gives a null layer, the same result as no match, so callers need only one test.
  EXPECT_TRUE(findTextureLayer(nullptr, "big.exr").isNull());

  const hkit::TextureLayer made = createTextureLayer(texture, a);
  ASSERT_FALSE(made.isNull());
  EXPECT_EQ(hostImageOf(made.getID()), a);
  textures().refuseLayerAdds(true);
  // When the host refuses the layer, the result is a null layer that the caller has to check
  // before using it.
  EXPECT_TRUE(createTextureLayer(texture, a).isNull());
}

}  // namespace
