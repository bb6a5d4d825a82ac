// The image selection of a plug-in instance: the image, layer and channel popups, loading
// and converting a file, copying, the saved blocks, and the references each path takes
// and gives back, counted per handle through the core table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "core/zantoCoreServices.h"
#include "framework/ChannelGroup.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "mapping/PanelVocabulary.h"
#include "simhost/BlockState.h"

namespace {

using plugintest::PluginTest;
using plugintest::TestPlugin;
using Type = zantoMapPlugin::PluginType;

using plugintest::TestPanel;

// Carries an instance's saved state as plain bytes in memory, so a test can save from one instance
// and load into another, or load the same state twice.
class ImageSelection : public PluginTest {
 protected:
  std::vector<std::uint8_t> saved(zantoMapPlugin& p) {
    simhost::BlockWriter w;
    EXPECT_EQ(p.Save(hkit::SaveState(w.state())), nullptr);
    return w.bytes();
  }
  // Load reports through its return value and the reader through its own error list, so a load
  // counts as good only when both are empty.
  void load(zantoMapPlugin& p, const std::vector<std::uint8_t>& bytes) {
    simhost::BlockReader r(bytes);
    EXPECT_EQ(p.Load(hkit::LoadState(r.state())), nullptr);
    EXPECT_TRUE(r.errors().empty());
  }
};

TEST_F(ImageSelection, NewInstancesShowNoImageAndGetUniqueGroups) {
  hkit::ChannelGroup surface("Surface", nullptr);
  TestPlugin first(Type::Shader, nullptr, surface.getID());
  TestPlugin second(Type::Shader, nullptr, surface.getID());
  // Both instances ask for the same name under one parent. The second gets a number appended,
  // starting at (0), so the two groups stay apart.
  EXPECT_EQ(envelopes().childNames(surface.getID()), (std::vector<std::string>{"zantoMap", "zantoMap(0)"}));
  // The three percentages and the placement live in the instance's own group.
  EXPECT_EQ(envelopes().childNames(first.instance.getChannelGroup().getID()),
            (std::vector<std::string>{"Scale", "Position", "Rotation", "Falloff", "SimpleColourCorrection"}));
  struct Parm {
    hkit::VParm* parm;
    const char* name;
    double value;
  } parms[] = {{first.instance.getQuality(), "Quality", 1.0},
               {first.instance.getOverlap(), "MipMapOverlap", 0.25},
               {first.instance.getStrength(), "Strength", 1.0}};
  for (const Parm& p : parms) {
    const simhost::ParameterInfo info = envelopes().info(p.parm->getID());
    EXPECT_EQ(info.channel, p.name);
    EXPECT_EQ(info.type, hostapi::kParmPercent);
    EXPECT_EQ(info.value[0], p.value) << p.name;
  }

  TestPanel panel(first);
  EXPECT_EQ(panel.sim().shows(ZC_IMAGE), "(none)");
  EXPECT_EQ(get(first, ZC_IMAGE), 0);
  // Before any frame: defined values for a preview that samples early.
  EXPECT_EQ(first.getFootprintFactor(), 1.0);
  EXPECT_EQ(first.getPixelAngle(), 0.0);
  EXPECT_EQ(first.getCameraItem(), nullptr);
}

// Two rows come before the images in the popup, 0 for none and 1 for the file requester, so image
// number n sits in row n + 2. A second instance holds b throughout, which keeps b in the list
// while the target changes its choice.
TEST_F(ImageSelection, PickingRowsTakesAndGivesBackReferences) {
  const std::string a = image("a.exr"), b = image("b.exr");
  TestPlugin owner(Type::Shader);
  TestPlugin target(Type::Shader);
  TestPanel panel(target);
  ASSERT_EQ(owner.instance.loadImage(b), 1);
  zantoCoreImage* imgB = owner.instance.getImage();
  ASSERT_EQ(target.instance.loadImage(a), 1);
  zantoCoreImage* imgA = target.instance.getImage();
  ASSERT_EQ(core->zc_imageNumber(imgA), 0);  // rows: a 2, b 3
  EXPECT_EQ(get(target, ZC_IMAGE), 2);

  // The same row again: 1, no refresh.
  const int refreshes = panel.sim().refreshes;
  EXPECT_EQ(set(panel, ZC_IMAGE, 2), hostapi::kRefreshDefault);
  EXPECT_EQ(panel.sim().refreshes, refreshes);

  // Another row: layer and channel start again; a is this instance's alone, so letting it
  // go closes it and shifts the list, yet the row still names b.
  set(panel, ZC_LAYER, 1);
  set(panel, ZC_CHANNEL, 2);
  // Row 3 is image number 1, which is b only as long as a is in the list. The row has to be turned
  // into a handle before a is given back: afterwards b is number 0 and nothing stands at number 1.
  EXPECT_EQ(set(panel, ZC_IMAGE, 3), hostapi::kRefreshFull);
  EXPECT_GT(panel.sim().refreshes, refreshes);
  EXPECT_EQ(target.instance.getImage(), imgB);
  EXPECT_EQ(target.instance.getLayer(), 0);
  EXPECT_EQ(target.instance.getChannel(), 0);
  EXPECT_EQ(refs(imgA).closes, 1);
  EXPECT_EQ(held(imgA), 0);
  // b is shared by acquiring the open handle, not by opening the file again: one open from the
  // owner plus one acquire from the target makes two held.
  EXPECT_EQ(refs(imgB).acquires, 1);
  EXPECT_EQ(held(imgB), 2);
  EXPECT_EQ(core->zc_imageCount(), 1);
  // Row 3 was picked but 2 is read back, because the row is worked out from b's present number, 0
  // + 2.
  EXPECT_EQ(get(target, ZC_IMAGE), 2);

  // Row 0 lets go; the owner keeps its own.
  EXPECT_EQ(set(panel, ZC_IMAGE, 0), hostapi::kRefreshFull);
  EXPECT_EQ(target.instance.getImage(), nullptr);
  EXPECT_EQ(held(imgB), 1);
  EXPECT_EQ(panel.sim().shows(ZC_IMAGE), "(none)");
}

TEST_F(ImageSelection, LayersAndChannelsOfTheChosenImage) {
  const std::string single = image("single.exr");
  const std::string layered = image("layered.exr", 0.5f,
                                    {{"diffuse.R", Imf::HALF}, {"diffuse.G", Imf::HALF}, {"diffuse.B", Imf::HALF},
                                     {"spec.Y", Imf::HALF}});
  TestPlugin p(Type::TextureLayer);
  TestPanel panel(p);
  p.instance.loadImage(single);
  EXPECT_EQ(p.DataGet(ZC_LAYER), nullptr);  // one layer: no value
  p.instance.loadImage(layered);
  EXPECT_EQ(get(p, ZC_LAYER), 0);
  EXPECT_EQ(panel.sim().popupRows(ZC_LAYER), (std::vector<std::string>{"diffuse", "spec"}));
  set(panel, ZC_CHANNEL, 2);
  // Channel 2 was chosen in diffuse. The channel list of spec has one row, so a channel kept
  // across the change would point past its end; it goes back to 0.
  EXPECT_EQ(set(panel, ZC_LAYER, 1), hostapi::kRefreshFull);
  EXPECT_EQ(p.instance.getChannel(), 0);
  EXPECT_EQ(panel.sim().popupRows(ZC_CHANNEL), (std::vector<std::string>{"Y"}));
  // The channel is already 0 here and the answer is still a full refresh, unlike picking the same
  // image row, which gives the default.
  EXPECT_EQ(set(panel, ZC_CHANNEL, 0), hostapi::kRefreshFull);
  // The preview draws the chosen group.
  EXPECT_FALSE(panel.sim().draw(ZC_PREVIEW, 40, 30).ops().empty());
}

// What the file requester of row 1 and the conversion of an unaccepted file lead to.
struct Converted {
  // The converter is registered as a bare function with no object behind it, so its answer and its
  // call count have to be static.
  static inline std::string result;
  static inline bool ok = false;
  static inline int calls = 0;
  static bool convert(std::string, std::string& target) {
    ++calls;
    target = ok ? result : "";
    return ok;
  }
};

TEST_F(ImageSelection, LoadingConvertsWhatTheCoreDoesNotAccept) {
  const std::string tiled = image("tiled.exr");
  const std::string scanline = content + "scan.exr";
  testimg::writeScanline(scanline, testimg::ExrLayout{});
  zantoCoreSetConverter({&Converted::convert, nullptr});
  TestPlugin p(Type::Shader);
  TestPanel panel(p);
  // The first two fields script the stub and the other three are what must follow. All cases run
  // on one instance, so the successful one comes last: a failed load keeps the held image, and an
  // image opened earlier would upset the opened check of a later failing case.
  struct Case {
    bool converts;
    std::string result;
    int loaded;
    bool opened;
    bool error;
  } cases[] = {
      {false, "", 0, false, false},             // cancelled or failed: silent
      {true, scanline, 0, false, true},         // converted into another unaccepted file
      {true, tiled, 1, true, false},            // converted: the new file opens
  };
  for (const Case& c : cases) {
    messages().clear();
    Converted::ok = c.converts;
    Converted::result = c.result;
    EXPECT_EQ(p.instance.loadImage(scanline), c.loaded) << c.result;
    EXPECT_EQ(p.instance.getImage() != nullptr, c.opened) << c.result;
    EXPECT_EQ(messages().ofKind("error").size(), c.error ? 1u : 0u) << c.result;
    if (c.error) {
      // The result of a conversion is tested like any other file but is not converted a second
      // time; the call total at the end would be higher if it were.
      EXPECT_EQ(messages().ofKind("error")[0].line1, scanline);
      EXPECT_EQ(messages().ofKind("error")[0].line2, "is not a supported image format");
    }
  }
  EXPECT_STREQ(core->zc_getFileName(p.instance.getImage()), tiled.c_str());
  // An unaccepted file leaves the held image as it was.
  zantoCoreImage* held0 = p.instance.getImage();
  Converted::ok = false;
  EXPECT_EQ(p.instance.loadImage(scanline), 0);
  EXPECT_EQ(p.instance.getImage(), held0);

  // Row 1: the requester starts in "Images"; a file inside the content directory is
  // opened by its relative name.
  image("picked.exr");
  requests().pick(content + "picked.exr");
  EXPECT_EQ(set(panel, ZC_IMAGE, 1), hostapi::kRefreshFull);
  ASSERT_EQ(requests().posted().size(), 1u);
  EXPECT_EQ(requests().posted()[0].title, "Load Image");
  EXPECT_EQ(requests().posted()[0].fileType, "Images");
  EXPECT_EQ(requests().posted()[0].path, content);
  EXPECT_STREQ(core->zc_getFileName(p.instance.getImage()), "picked.exr");
  EXPECT_EQ(held(held0), 0);
  // Cancelled: nothing changes.
  requests().cancel();
  zantoCoreImage* picked = p.instance.getImage();
  set(panel, ZC_IMAGE, 1);
  EXPECT_EQ(p.instance.getImage(), picked);
  zantoCoreSetConverter({});
  // One conversion for each of the three cases and one for the later refused load make 4. The
  // picked file is accepted directly and the cancelled request loads nothing.
  EXPECT_EQ(Converted::calls, 4);
}

// The second load opens the file again and gets the same handle, so one of the two references has
// to be given back: 2 opens less 1 close leaves 1. Without that the image would stay open after
// the instance is gone.
TEST_F(ImageSelection, LoadingTheHeldFileAgainKeepsOneReference) {
  const std::string a = image("a.exr");
  TestPlugin p(Type::TextureLayer);
  p.instance.loadImage(a);
  zantoCoreImage* img = p.instance.getImage();
  p.instance.loadImage(a);
  EXPECT_EQ(p.instance.getImage(), img);
  EXPECT_EQ(refs(img).opens, 2);
  EXPECT_EQ(held(img), 1);
}

// The return value tells that the file was accepted, not that it opened: it is 1 here although no
// image results. The old image is given up as well, whereas a refused file leaves it in place.
TEST_F(ImageSelection, AnAcceptedFileThatFailsToOpenLeavesNoImage) {
  const std::string a = image("a.exr"), b = image("b.exr");
  TestPlugin p(Type::Shader);
  p.instance.loadImage(a);
  zantoCoreImage* imgA = p.instance.getImage();
  // A lambda without captures converts to the plain function pointer the table holds. It is put in
  // after a is loaded, so there is a real reference to give back.
  plugintest::CountingCore::table().zc_open = [](const char*) -> zantoCoreImage* { return nullptr; };
  EXPECT_EQ(p.instance.loadImage(b), 1);
  EXPECT_EQ(p.instance.getImage(), nullptr);
  EXPECT_EQ(p.instance.getRow(), 0);
  EXPECT_EQ(held(imgA), 0);
  EXPECT_TRUE(messages().all().empty());
}

TEST_F(ImageSelection, CopiesHoldReferencesOfTheirOwn) {
  const std::string a = image("a.exr"), b = image("b.exr");
  // The name of the image is not needed to copy it.
  plugintest::CountingCore::table().zc_getFileName = [](zantoCoreImage*) -> const char* { return nullptr; };
  // Held by pointer so that it can be destroyed before the target, which shows whether the
  // target's reference is its own.
  auto source = std::make_unique<TestPlugin>(Type::Shader);
  TestPlugin target(Type::Shader);
  source->instance.loadImage(a);
  source->instance.setSurfaceChannel(4);
  source->instance.setInvert(true);
  source->instance.getQuality()->SetValue(0.5);
  source->setReturnValue(true);
  target.instance.loadImage(b);
  zantoCoreImage* imgA = source->instance.getImage();
  zantoCoreImage* imgB = target.instance.getImage();

  target = *source;
  EXPECT_EQ(target.instance.getImage(), imgA);
  EXPECT_EQ(refs(imgA).acquires, 1);
  EXPECT_EQ(refs(imgA).opens, 1);  // not opened again
  EXPECT_EQ(held(imgB), 0);
  EXPECT_EQ(target.instance.getSurfaceChannel(), 4);
  EXPECT_TRUE(target.instance.getInvert());
  EXPECT_EQ(target.instance.getQuality()->x, 0.5);
  EXPECT_TRUE(target.getReturnValue());
  EXPECT_EQ(target.instance.getGroup(), nullptr);

  // Copying again, and onto itself, changes no count.
  target = *source;
  target = target;
  // One from the source's open and one from the target's acquire. A repeated copy that only
  // acquired would make this 3.
  EXPECT_EQ(held(imgA), 2);
  source.reset();
  EXPECT_EQ(held(imgA), 1);
  EXPECT_EQ(core->zc_imageCount(), 1);
}

TEST_F(ImageSelection, SavedImageRoundTripsAndAMissingOneAsksNothing) {
  const std::string a = image("a.exr");
  TestPlugin saver(Type::TextureLayer);
  const std::vector<std::uint8_t> empty = saved(saver);
  // An instance without an image still writes the image record, which lets a later load of this
  // block clear an image held at the time.
  EXPECT_NE(simhost::describeRecords(empty).find("IMAG[FILE{\"\"}]"), std::string::npos)
      << simhost::describeRecords(empty);

  TestPlugin loader(Type::TextureLayer);
  load(loader, empty);
  EXPECT_EQ(loader.instance.getImage(), nullptr);
  EXPECT_EQ(get(loader, ZC_IMAGE), 0);
  EXPECT_TRUE(messages().all().empty());
  EXPECT_TRUE(requests().posted().empty());

  saver.instance.loadImage(a);
  set(saver, ZC_CHANNEL, 2);
  const std::vector<std::uint8_t> full = saved(saver);
  // Loading over a held image gives that one back; loading the same file twice keeps one.
  load(loader, full);
  load(loader, full);
  zantoCoreImage* img = loader.instance.getImage();
  EXPECT_EQ(img, saver.instance.getImage());
  EXPECT_EQ(refs(img).loads, 2);
  // The saver's open and one of the loader's two loads remain; the reference from the other load
  // has been given back.
  EXPECT_EQ(held(img), 2);
  EXPECT_EQ(loader.instance.getChannel(), 2);
  EXPECT_EQ(get(loader, ZC_IMAGE), 2);
  load(loader, empty);
  EXPECT_EQ(held(img), 1);

  // A stored image that is gone: the core asks, "no" gives row 0.
  std::filesystem::remove(a);
  // The answer is queued before the load that asks for it. The saver also moves to row 0 first,
  // which gives back the last reference, so the load finds no open copy of the removed file.
  messages().scriptAnswers({0});
  set(saver, ZC_IMAGE, 0);
  load(loader, full);
  EXPECT_EQ(loader.instance.getImage(), nullptr);
  EXPECT_EQ(get(loader, ZC_IMAGE), 0);
}

TEST_F(ImageSelection, NodeInstancesHaveNoCorrector) {
  TestPlugin node(Type::Node);
  const std::string text = simhost::describeRecords(saved(node));
  EXPECT_EQ(text.find("SICC"), std::string::npos) << text;
  // The loop relies on the ids from brightness to invert being consecutive; an unrelated id placed
  // in that range would be tested too.
  for (unsigned int id = ZC_BRIGHTNESS; id <= ZC_INVERT; ++id) EXPECT_EQ(node.DataGet(id), nullptr) << id;
  TestPlugin shader(Type::Shader);
  EXPECT_NE(simhost::describeRecords(saved(shader)).find("SICC"), std::string::npos);
  EXPECT_NE(shader.DataGet(ZC_BRIGHTNESS), nullptr);
}

TEST_F(ImageSelection, NamesTheCoreDoesNotHaveReadAsEmpty) {
  const std::string a = image("a.exr");
  TestPlugin p(Type::Shader);
  p.instance.loadImage(a);
  auto& t = plugintest::CountingCore::table();
  t.zc_getName = [](zantoCoreImage*) -> const char* { return nullptr; };
  t.zc_getFileName = [](zantoCoreImage*) -> const char* { return nullptr; };
  t.zc_layer_pop_name = [](zantoCoreImage*, int, bool) -> const char* { return nullptr; };
  t.zc_channel_pop_name = [](zantoCoreImage*, int, int, bool) -> const char* { return nullptr; };
  EXPECT_STREQ(p.Describe(), "zantoMap: ");
  EXPECT_STREQ(imageReference::layerPopNameCB(&p.instance, 0), "");
  EXPECT_STREQ(imageReference::channelPopNameCB(&p.instance, 0), "");
  requests().cancel();
  p.ButtonClick(ZC_REPLACE_IMAGE);
  ASSERT_EQ(requests().posted().size(), 1u);
  EXPECT_EQ(requests().posted()[0].path, "");
  EXPECT_EQ(requests().posted()[0].baseName, "");
  // Without an instance the lists are empty.
  EXPECT_EQ(imageReference::layerPopCntCB(nullptr), 0);
  // No instance and a missing name are told apart: the first reads "(unnamed)", the second an
  // empty string.
  EXPECT_STREQ(imageReference::layerPopNameCB(nullptr, 0), "(unnamed)");
}

TEST_F(ImageSelection, WithoutTheCoreTheInstanceStaysUsable) {
  // The global must be withheld before the instance is made, because the constructor asks for it
  // and reports the failure.
  host.withhold(ZANTOCORE_GLOBAL);
  TestPlugin p(Type::Shader);
  ASSERT_EQ(messages().ofKind("error").size(), 1u);
  EXPECT_EQ(messages().ofKind("error")[0].line1, "Error opening Global");
  EXPECT_EQ(messages().ofKind("error")[0].line2, "zantoMapCoreServices");
  EXPECT_EQ(p.getCore(), nullptr);
  TestPanel panel(p);
  // No popup is handed functions that do not exist.
  for (const auto& [id, funcs] : panel.sim().popFuncs) {
    // The panel calls these addresses when it fills a popup, so a null has to be kept out while
    // the panel is built.
    EXPECT_NE(funcs.first, nullptr) << id;
    EXPECT_NE(funcs.second, nullptr) << id;
  }
  EXPECT_EQ(p.instance.loadImage(content + "missing.exr"), 0);
  EXPECT_EQ(p.NewTime(1, 0.0), nullptr);
  EXPECT_FALSE(saved(p).empty());
  host.withhold(ZANTOCORE_GLOBAL, false);
}

}  // namespace
