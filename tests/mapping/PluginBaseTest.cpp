// The plug-in base: the per-frame preparation in each host kind, the render hooks, the
// saved blocks of each plug-in type, the common panel values and buttons, replacing an
// image and the ring event that follows, and what an instance gives back when it goes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "framework/LoadState.h"
#include "framework/ProductName.h"
#include "framework/SaveState.h"
#include "mapping/PanelVocabulary.h"
#include "simhost/BlockState.h"

namespace {

using plugintest::PluginTest;
using plugintest::TestPanel;
using plugintest::TestPlugin;
using Type = zantoMapPlugin::PluginType;

// Builds plug-in instances over a simulated host, drives them through the calls a host makes
// (NewTime, Init and Cleanup, Save and Load, DataSet, ButtonClick) and then reads back what the
// instance prepared or what the host's services logged. Settings go in before NewTime, because
// that call evaluates them and looks up the camera, scales and channel group. The helpers switch
// the host kind and carry saved bytes from one instance to another. Core calls are observed by
// replacing slots of the counting table. The fixture's TearDown demands balanced image handles, so
// instances must die inside the test body.
class PluginBase : public PluginTest {
 protected:
  // The system ID is set before the framework's Init runs, so that Init meets the new kind. Call
  // this before constructing the instance under test.
  void hostKind(std::uint32_t kind) {
    host.setSystemID(kind);
    hkit::LightWave::Init();
  }
  // A null return from Save means no error. The bytes are copied out of the writer, so they
  // outlive it and can be loaded into another instance.
  std::vector<std::uint8_t> saved(zantoMapPlugin& p) {
    simhost::BlockWriter w;
    EXPECT_EQ(p.Save(hkit::SaveState(w.state())), nullptr);
    return w.bytes();
  }
  // Checks two things: the plug-in's own error string, and the reader's log, which would show a
  // block read wrongly even when Load reports success.
  void load(zantoMapPlugin& p, const std::vector<std::uint8_t>& bytes) {
    simhost::BlockReader r(bytes);
    EXPECT_EQ(p.Load(hkit::LoadState(r.state())), nullptr);
    EXPECT_TRUE(r.errors().empty());
  }
  // Keeps the order in which the blocks were written and skips records that are not blocks, so a
  // comparison with a list of names also fixes the sequence.
  static std::vector<std::string> topIds(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> ids;
    for (const simhost::BlockRecord& r : simhost::parseRecords(bytes))
      if (r.block) ids.push_back(simhost::idText(r.id));
    return ids;
  }
  // Static because the core table's slots are plain function pointers: the lambdas put there
  // cannot capture a local counter. They outlive a test, so each user sets its counter to zero
  // first.
  static inline int purges = 0;
  static inline int abouts = 0;
};

// The expected factor is a base divided by the quality. The base is 8 with the proxy on and 1
// without it or once the last render mode was 1; so quality 0.5 without proxy gives 1 / 0.5 = 2.
// Modeler ignores the render mode and keeps 8.
TEST_F(PluginBase, FootprintFactorByHostKindRenderAndQuality) {
  const std::string a = image("a.exr");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The largest factor, used when the quality is zero, negative, NaN or infinite. An infinite
  // quality thus gives the coarsest footprint, not a factor of 0.
  const double least = 1.0 / zantoMapPlugin::kMinimumQuality;
  struct Case {
    std::uint32_t kind;
    bool proxy;
    double quality;
    // The last entry decides: {1, 0} ends in mode 0 and gets the proxy's 8 back, while {0, 1} at
    // quality 0.5 gives 1 / 0.5 = 2.
    std::vector<int> renders;  // Init(mode) ... Cleanup() before the new time
    double footprint;
  } cases[] = {
      {simhost::Host::kLayout, true, 1.0, {}, 8.0},
      {simhost::Host::kLayout, false, 1.0, {}, 1.0},
      {simhost::Host::kLayout, false, 0.5, {}, 2.0},
      {simhost::Host::kLayout, true, 1.0, {1}, 1.0},
      {simhost::Host::kLayout, true, 1.0, {1, 0}, 8.0},
      {simhost::Host::kLayout, true, 0.5, {0, 1}, 2.0},
      {simhost::Host::kModeler, true, 1.0, {1}, 8.0},
      {simhost::Host::kModeler, false, 0.5, {}, 2.0},
      {simhost::Host::kRenderNode, true, 1.0, {1}, 1.0},
      {simhost::Host::kRenderNode, true, 1.0, {}, 8.0},
      {simhost::Host::kLayout, false, 0.0, {}, least},
      {simhost::Host::kLayout, false, -0.5, {}, least},
      {simhost::Host::kLayout, false, nan, {}, least},
      {simhost::Host::kLayout, false, inf, {}, least},
      {simhost::Host::kModeler, false, 0.0, {}, least},
  };
  for (const Case& c : cases) {
    hostKind(c.kind);
    // The proxy switch belongs to the core and not to the instance, so it has to be set again for
    // each case; TearDown puts the initial state back.
    core->zc_set_proxy_status(c.proxy);
    TestPlugin p(Type::Shader);
    p.instance.loadImage(a);
    p.instance.getQuality()->SetValue(c.quality);
    // Cleanup follows each Init, so the mode has to be remembered beyond the end of the render for
    // NewTime to see it.
    for (int mode : c.renders) {
      p.Init(mode);
      p.Cleanup();
    }
    EXPECT_EQ(p.NewTime(1, 0.0), nullptr);
    EXPECT_EQ(p.getFootprintFactor(), c.footprint) << "kind " << c.kind << " quality " << c.quality;
  }
}

TEST_F(PluginBase, CameraAndPixelAngleInLayoutAndOnARenderNodeButNotInModeler) {
  const std::string a = image("a.exr");
  // A 640 x 480 frame seen across 0.8 and up 0.5 radians.
  LWItemID camera = scene().addItem(hostapi::kCameraItem, "Camera");
  // Half the vertical view is 0.25 radians, and the zoom is the reciprocal of its tangent. The
  // pixel aspect further down is solved from the same relation so that half the horizontal view is
  // 0.4.
  const double zoom = 1 / std::tan(0.25);
  scene().setResolution(camera, 640, 480);
  scene().setZoomFactor(camera, zoom);
  scene().setPixelAspect(camera, std::tan(0.4) * 480 * zoom / 640);
  scene().setPosition(camera, {1, 2, -5});
  LWItemID object = scene().addObject("Ball", "Ball.lwo", "Ball");
  // The stored object scale is the reciprocal of the scaling, so a factor of 2 is expected back as
  // 0.5.
  scene().setScaling(object, {2, 2, 2});

  for (std::uint32_t kind : {simhost::Host::kLayout, simhost::Host::kRenderNode}) {
    hostKind(kind);
    TestPlugin p(Type::Shader);
    p.instance.loadImage(a);
    p.NewTime(0, 0.0);
    EXPECT_EQ(p.getCameraItem(), camera);
    EXPECT_EQ(p.getCameraPosition(), hkit::Vector3<double>(1, 2, -5));
    // Across, a pixel spans 0.8 / 640 = 0.00125 radians; up, 0.5 / 480 is about 0.00104. The
    // expected value is the tangent of the first, the larger.
    EXPECT_NEAR(p.getPixelAngle(), std::tan(0.00125), 1e-15);
    EXPECT_EQ(p.getObjectScale().at(object), 0.5);
  }
  hostKind(simhost::Host::kModeler);
  // The scene still holds the camera and the ball here, so the null camera, zero angle and empty
  // map come from the host kind and not from an empty scene.
  TestPlugin m(Type::Shader);
  m.instance.loadImage(a);
  m.NewTime(0, 0.0);
  EXPECT_EQ(m.getCameraItem(), nullptr);
  EXPECT_EQ(m.getPixelAngle(), 0.0);
  EXPECT_TRUE(m.getObjectScale().empty());
  // Without an image nothing is prepared.
  hostKind(simhost::Host::kLayout);
  // This instance never loads an image. The host is back in Layout with a camera present, so the
  // missing image is the one reason left for nothing being prepared.
  TestPlugin none(Type::Shader);
  none.NewTime(0, 0.0);
  EXPECT_EQ(none.getCameraItem(), nullptr);
  EXPECT_TRUE(none.getObjectScale().empty());
}

TEST_F(PluginBase, TheRenderCameraAtEachTime) {
  const std::string a = image("a.exr");
  LWItemID first = scene().addItem(hostapi::kCameraItem, "Front");
  LWItemID rig = scene().addItem(hostapi::kObjectItem, "Rig");
  scene().setPosition(rig, {10, 0, 0});
  LWItemID second = scene().addItem(hostapi::kCameraItem, "Side", rig);
  scene().setPosition(second, {1, 2, 3});
  // From 1.0 seconds on the second camera renders. At 0.5 the first must still be reported, and at
  // exactly 1.0 the switch has already happened.
  scene().switchRenderCamera(second, 1.0);
  TestPlugin p(Type::Shader);
  p.instance.loadImage(a);
  p.NewTime(15, 0.5);
  EXPECT_EQ(p.getCameraItem(), first);
  p.NewTime(30, 1.0);
  EXPECT_EQ(p.getCameraItem(), second);
  // A world position: the rig's 10 along X plus the camera's own 1 gives 11. Reading the camera's
  // local position would give 1.
  EXPECT_EQ(p.getCameraPosition(), hkit::Vector3<double>(11, 2, 3));
}

// Each scale is 1 over the product, up the parent chain, of the largest absolute scaling
// component. The child gives 3 x 0.5 = 1.5, hence 1 / 1.5; the mirrored object's -3 counts as 3. A
// product of 0 would divide by zero, so the flat object gets 1.
TEST_F(PluginBase, ObjectScalesFromTheLargestScalingOfTheObjectAndItsParents) {
  const std::string a = image("a.exr");
  LWItemID parent = scene().addObject("Parent", "Parent.lwo", "Parent");
  LWItemID child = scene().addObject("Child", "Child.lwo", "Child");
  LWItemID mirrored = scene().addObject("Mirrored", "Mirrored.lwo", "Mirrored");
  LWItemID flat = scene().addObject("Flat", "Flat.lwo", "Flat");
  LWItemID growing = scene().addObject("Growing", "Growing.lwo", "Growing");
  scene().setScaling(parent, {0.5, 0.5, 0.5});
  scene().setParent(child, parent);
  scene().setScaling(child, {2, 3, 1});
  scene().setScaling(mirrored, {-3, 1, 1});
  scene().setScaling(flat, {0, 0, 0});
  // Two keys make the scaling change with time: 1 at time 0 and 4 at time 1. The second NewTime
  // must therefore replace the stored scale by 1 / 4 = 0.25.
  scene().setScaling(growing, {1, 1, 1}, 0.0);
  scene().setScaling(growing, {4, 1, 1}, 1.0);
  TestPlugin p(Type::Shader);
  p.instance.loadImage(a);
  p.NewTime(0, 0.0);
  struct Case {
    LWItemID object;
    double scale;
  } cases[] = {{parent, 2.0}, {child, 1 / 1.5}, {mirrored, 1 / 3.0}, {flat, 1.0}, {growing, 1.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(p.getObjectScale().at(c.object), c.scale);
  p.NewTime(30, 1.0);
  EXPECT_DOUBLE_EQ(p.getObjectScale().at(growing), 0.25);
  // The second argument is a factor carried along the parent chain: starting from 1.0, the child's
  // 3 and the parent's 0.5 give 1.5.
  EXPECT_DOUBLE_EQ(zantoMapPlugin::getWorldScale(child, 1.0, 0.0), 1.5);
  // A null item ends the chain and hands the carried factor back unchanged.
  EXPECT_EQ(zantoMapPlugin::getWorldScale(nullptr, 0.75, 0.0), 0.75);
}

TEST_F(PluginBase, NewTimePreparesThePlacementGroupAndCorrector) {
  const std::string a = image("a.exr");
  TestPlugin p(Type::Shader);
  p.instance.loadImage(a);
  // Loading an image does not look up its channel group; that waits for NewTime.
  EXPECT_EQ(p.instance.getGroup(), nullptr);
  p.instance.getOverlap()->SetValue(0.75);
  p.NewTime(12, 0.4);
  // Compared by pointer with the core's own answer for layer 0 and channel 0. The next check is
  // needed because two null pointers would also compare equal.
  EXPECT_EQ(p.instance.getGroup(), core->zc_getChannelGroup(p.instance.getImage(), 0, 0, false));
  EXPECT_NE(p.instance.getGroup(), nullptr);
  EXPECT_EQ(p.instance.getTexture()->getCurrentTime(), 0.4);
  EXPECT_EQ(p.instance.getOverlap()->x, 0.75);
  // A group outside the lists resolves to none.
  set(p, ZC_CHANNEL, 99);
  // The group found by the previous NewTime must be dropped. Keeping it would go on sampling a
  // channel that is no longer selected.
  p.NewTime(13, 0.5);
  EXPECT_EQ(p.instance.getGroup(), nullptr);
}

// Cleanup purges when the remembered mode is not 0. The third step calls Cleanup without a new
// Init: mode 1 still stands, so the count rises to 2. Init(0) then clears the mode and the count
// stays there.
TEST_F(PluginBase, RenderEndReleasesTilesOnlyAfterARender) {
  const std::string a = image("a.exr");
  purges = 0;
  // The fixture copies the core's table afresh for each test, so this replacement does not reach
  // the next one. It counts calls and releases no tiles.
  plugintest::CountingCore::table().zc_purge = [](zantoCoreImage*) { ++purges; };
  TestPlugin p(Type::TextureLayer);
  p.instance.loadImage(a);
  struct Step {
    int init;  // -1: Cleanup only
    int purges;
    int mode;
  } steps[] = {{0, 0, 0}, {1, 1, 1}, {-1, 2, 1}, {0, 2, 0}};
  for (const Step& s : steps) {
    if (s.init >= 0) {
      EXPECT_EQ(p.Init(s.init), nullptr);
    }
    p.Cleanup();
    EXPECT_EQ(purges, s.purges);
    EXPECT_EQ(p.getLastRenderMode(), s.mode);
  }
}

// All three types get the same non-default settings, but each writes just its own blocks. What a
// type leaves out must come back as the default in the fresh instance: surface channel 0, no
// invert, strength 1.0 and return value off.
TEST_F(PluginBase, SavedBlocksPerPluginType) {
  const std::string a = image("a.exr");
  struct Case {
    Type type;
    std::vector<std::string> ids;
  } cases[] = {
      {Type::TextureLayer, {"VERS", "ZANM", "RVAL"}},
      {Type::Shader, {"VERS", "ZANM", "SCHN", "SCHM", "SCHI"}},
      {Type::Node, {"VERS", "ZANM"}},
  };
  for (const Case& c : cases) {
    TestPlugin p(c.type);
    p.instance.loadImage(a);
    p.setReturnValue(true);
    p.instance.setSurfaceChannel(7);
    p.instance.setInvert(true);
    p.instance.getStrength()->SetValue(0.3);
    set(p, ZC_CHANNEL, 1);
    const std::vector<std::uint8_t> bytes = saved(p);
    EXPECT_EQ(topIds(bytes), c.ids) << c.type;
    TestPlugin q(c.type);
    load(q, bytes);
    EXPECT_EQ(q.instance.getImage(), p.instance.getImage());
    // The channel comes back for all three types, since each of them saves the image block that
    // carries it.
    EXPECT_EQ(q.instance.getChannel(), 1);
    EXPECT_EQ(q.getReturnValue(), c.type == Type::TextureLayer);
    EXPECT_EQ(q.instance.getSurfaceChannel(), c.type == Type::Shader ? 7 : 0);
    EXPECT_EQ(q.instance.getInvert(), c.type == Type::Shader);
    q.instance.getStrength()->Evaluate(0.0);  // loaded values are read at new time
    EXPECT_EQ(q.instance.getStrength()->x, c.type == Type::Shader ? 0.3 : 1.0);
  }
}

TEST_F(PluginBase, BlocksLoadInAnyOrderWithUnknownOnesAndAnyVersion) {
  const std::string a = image("a.exr");
  TestPlugin source(Type::TextureLayer);
  source.instance.loadImage(a);
  // The source's invert is off, so the true expected after loading can have come from the separate
  // SCHI block alone.
  source.instance.setInvert(false);
  const LWBlockIdent vers{hostapi::fourCC('V', 'E', 'R', 'S'), "Version"};
  const LWBlockIdent zanm{hostapi::fourCC('Z', 'A', 'N', 'M'), "zantoMapImage"};
  const LWBlockIdent schn{hostapi::fourCC('S', 'C', 'H', 'N'), "SurfaceChannel"};
  const LWBlockIdent schi{hostapi::fourCC('S', 'C', 'H', 'I'), "SurfaceChannelInvert"};
  const LWBlockIdent rval{hostapi::fourCC('R', 'V', 'A', 'L'), "returnValue"};
  const LWBlockIdent odd{hostapi::fourCC('X', 'T', 'R', 'A'), "Extra"};
  // -1 stands for a file without a version block. The other two values must load alike, so the
  // version does not decide which blocks are read.
  for (int version : {-1, 1, 2}) {
    simhost::BlockWriter w;
    const hkit::SaveState s(w.state());
    // The value is taken by copy so that a literal has an address to write from. Its type has to
    // fit the writer passed along: char for writeI1, short for writeI2, int for writeI4.
    auto leaf = [&](const LWBlockIdent& id, auto value, auto write) {
      s.beginBlk(id, true);
      (s.*write)(&value, 1);
      s.endBlk();
    };
    // An unknown block stands first and again in the middle, so the loader must skip it and still
    // find the blocks behind it.
    leaf(odd, 9, &hkit::SaveState::writeI4);
    leaf(schi, char(1), &hkit::SaveState::writeI1);
    if (version >= 0) leaf(vers, short(version), &hkit::SaveState::writeI2);
    leaf(schn, 5, &hkit::SaveState::writeI4);
    leaf(odd, 9, &hkit::SaveState::writeI4);
    s.WriteItem(zanm, source.instance, false);
    leaf(rval, short(1), &hkit::SaveState::writeI2);
    // A texture layer takes the shader's blocks too.
    TestPlugin p(Type::TextureLayer);
    load(p, w.bytes());
    EXPECT_EQ(p.instance.getSurfaceChannel(), 5) << version;
    EXPECT_TRUE(p.instance.getInvert());
    EXPECT_TRUE(p.getReturnValue());
    EXPECT_EQ(p.instance.getImage(), source.instance.getImage());
  }
}

// The steps run on one instance and build on each other. Turning the preview off warns even when
// it is off already, so two such steps give two warnings. Turning it on, or changing the FPrime
// switch, adds none.
TEST_F(PluginBase, SwitchesAndReturnValue) {
  TestPlugin p(Type::TextureLayer), other(Type::Shader);
  struct Step {
    unsigned int id;
    int value;
    int refresh;
    int warnings;  // so far
  } steps[] = {
      {ZC_LOW_RES_PREVIEW, 0, 3, 1}, {ZC_LOW_RES_PREVIEW, 0, 3, 2}, {ZC_LOW_RES_PREVIEW, 1, 3, 2},
      {ZC_LOW_RES_FPRIME, 1, 3, 2},  {ZC_LOW_RES_FPRIME, 0, 3, 2},  {ZC_RETURN_VALUE, 1, 1, 2},
  };
  for (const Step& s : steps) {
    // The expected number is what DataSet returns: 3 for the two shared switches, 1 for the return
    // value, which belongs to a single instance.
    EXPECT_EQ(set(p, s.id, s.value), s.refresh) << std::hex << s.id;
    // The switches are the module's: every instance shows them.
    EXPECT_EQ(get(other, s.id), s.id == ZC_RETURN_VALUE ? 0 : s.value);
    EXPECT_EQ(get(p, s.id), s.value);
    EXPECT_EQ(messages().ofKind("warning").size(), static_cast<std::size_t>(s.warnings));
  }
  const simhost::Message w = messages().ofKind("warning")[0];
  EXPECT_EQ(w.line1, "zantoMap");
  EXPECT_EQ(w.line2, "Turning off 'Low Res Preview' may severely slow down your Layout response time!");
}

TEST_F(PluginBase, DescriptionNamesTheImage) {
  TestPlugin p(Type::Shader);
  EXPECT_STREQ(p.Describe(), "zantoMap 1.6a " ZANTOMAP_PLATFORM);
  // The image is loaded by its full path, yet the description shows the bare file name.
  p.instance.loadImage(image("Marble.exr"));
  EXPECT_STREQ(p.Describe(), "zantoMap: Marble.exr");
}

TEST_F(PluginBase, CommandButtons) {
  abouts = 0;
  plugintest::CountingCore::table().zc_about = [] { ++abouts; };
  TestPlugin p(Type::Shader);
  TestPanel panel(p);
  const unsigned int buttons[] = {ZC_ABOUT,       ZC_OPEN_CONVERTER, ZC_IMAGE_INFORMATION, ZC_FREE_MEMORY,
                                  ZC_CREATE_PROXY, ZC_OPEN_BROWSER,  ZC_OGL_LAYER,         ZC_REPLACE_IMAGE};
  for (unsigned int id : buttons) {
    // The cast matters because the button callback receives a void pointer and has to turn it back
    // into the base class. Registering a pointer of another type could give a different address.
    EXPECT_EQ(panel.sim().userDataOf(id), static_cast<zantoMapPlugin*>(&p)) << std::hex << id;
    EXPECT_EQ(panel.sim().buttons.at(id), &zantoMapPlugin::LWXPanelBtnClickFunc);
  }
  panel.sim().press(ZC_ABOUT);
  panel.sim().press(ZC_OPEN_CONVERTER);
  panel.sim().press(ZC_OPEN_BROWSER);
  panel.sim().press(ZC_REPLACE_IMAGE);  // no image: nothing asked
  // Called directly, as this button is not in the list above. The base does nothing visible with
  // it: the command list below holds just the converter and the browser.
  p.ButtonClick(ZC_COPY_SETTINGS);
  EXPECT_EQ(abouts, 1);
  EXPECT_EQ(commands().commands(),
            (std::vector<std::string>{"Generic_zantoMap_Converter", "Generic_zantoMap_Browser"}));
  EXPECT_TRUE(requests().posted().empty());

  // Modeler has neither tool.
  hostKind(simhost::Host::kModeler);
  TestPlugin m(Type::Shader);
  TestPanel modeler(m);
  EXPECT_FALSE(modeler.sim().exists(ZC_OPEN_CONVERTER));
  EXPECT_FALSE(modeler.sim().exists(ZC_OPEN_BROWSER));
  EXPECT_TRUE(modeler.sim().exists(ZC_ABOUT));
  // Without a panel nothing is asked of the host.
  hkit::XPanel none;
  // Taken just before the call, because earlier panels may already have raised the count.
  // PrepareView must return before it touches a panel that was never created.
  const int stale = panels().staleCalls();
  m.PrepareView(none);
  EXPECT_EQ(panels().staleCalls(), stale);
}

TEST_F(PluginBase, ReplacingTheImageRefreshesEveryInstance) {
  const std::string a = image("a.exr", 0.25f);
  const std::string b = image("b.exr", 0.75f);
  // An EXR written in scanlines, while the files made by the image helper are tiled. The core
  // refuses it, which drives the failure path.
  const std::string scanline = content + "scan.exr";
  testimg::writeScanline(scanline, testimg::ExrLayout{});
  TestPlugin p(Type::Shader), q(Type::TextureLayer);
  p.instance.loadImage(a);
  q.instance.loadImage(a);
  zantoCoreImage* img = p.instance.getImage();
  set(p, ZC_LAYER, 1);
  set(p, ZC_CHANNEL, 2);
  // Gives the second instance a group from the old file, so that its group after the replacement
  // shows a fresh lookup and not a first one.
  q.NewTime(0, 0.0);
  ASSERT_NE(q.instance.getGroup(), nullptr);

  // Refused: everything stays, the stripped name is reported.
  requests().pick(scanline);
  p.ButtonClick(ZC_REPLACE_IMAGE);
  ASSERT_EQ(requests().posted().size(), 1u);
  const simhost::PostedRequest r = requests().posted()[0];
  EXPECT_EQ(r.title, "Replace Image");
  EXPECT_EQ(r.fileType, "*.ecw;*.jp2;*.jpf;*.jpx;*.j2c;*.j2k;*.jpc;*.exr");
  EXPECT_EQ(r.path, a);
  EXPECT_EQ(r.baseName, "a.exr");
  ASSERT_EQ(messages().ofKind("error").size(), 1u);
  EXPECT_EQ(messages().ofKind("error")[0].line1, "scan.exr");
  EXPECT_EQ(messages().ofKind("error")[0].line2, "is not a supported image format");
  EXPECT_EQ(p.instance.getImage(), img);
  EXPECT_EQ(p.instance.getLayer(), 1);
  EXPECT_EQ(p.instance.getChannel(), 2);
  // A refused file must not reach the other instances, so no refresh has been sent to the host.
  EXPECT_TRUE(commands().updates().empty());

  // Accepted: the same handle shows the new file; the channel starts again, the layer
  // stays; every instance resolves its group from the new source and is refreshed.
  requests().pick(b);
  p.ButtonClick(ZC_REPLACE_IMAGE);
  // The core exchanges the source behind the handle. Instances keep their pointer, which is why
  // the other users of the image see the new file without loading it.
  EXPECT_EQ(p.instance.getImage(), img);
  EXPECT_STREQ(core->zc_getName(img), "b.exr");
  EXPECT_EQ(p.instance.getLayer(), 1);
  EXPECT_EQ(p.instance.getChannel(), 0);
  // One reference for each of the two instances: replacing the image neither leaks one nor gives
  // one back too often.
  EXPECT_EQ(held(img), 2);
  EXPECT_EQ(q.instance.getGroup(), core->zc_getChannelGroup(img, 0, 0, false));
  const auto updates = commands().updates();
  auto updated = [&](const char* cls, void* instance) {
    // Counts by class name and instance together, so a refresh sent under the wrong server class
    // is not counted.
    return std::count(updates.begin(), updates.end(), std::make_pair(std::string(cls), instance));
  };
  EXPECT_EQ(updated("ShaderHandler", &p), 2);  // its own request and the ring's
  EXPECT_EQ(updated("TextureHandler", &q), 1);
  // Cancelled: nothing.
  requests().cancel();
  p.ButtonClick(ZC_REPLACE_IMAGE);
  // The earlier list is a copy, so its size is still the count from before the cancelled request.
  EXPECT_EQ(commands().updates().size(), updates.size());
}

TEST_F(PluginBase, AnInstanceGivesBackTheTableAndTheRing) {
  {
    TestPlugin p(Type::Shader), q(Type::Node);
    // Both instances live in the inner scope; leaving it runs their destructors, and the counts
    // after it must be back to 0.
    EXPECT_EQ(ring().listeners(zantoMapPlugin::kRingTopic), 2);
    EXPECT_EQ(zantoMap::CoreServicesHandle::usageCount(), 2);
  }
  EXPECT_EQ(ring().listeners(zantoMapPlugin::kRingTopic), 0);
  EXPECT_EQ(zantoMap::CoreServicesHandle::usageCount(), 0);
  const auto log = host.lookupLog();
  // Searched from the end, because the global is looked up several times. The last lookup must be
  // the release, otherwise the host would still count a user.
  auto last = std::find_if(log.rbegin(), log.rend(), [](const auto& e) { return e.first == ZANTOCORE_GLOBAL; });
  ASSERT_NE(last, log.rend());
  EXPECT_EQ(last->second, hostapi::kLookupRelease);

  // A refused listener hears nothing.
  ring().refuseAttach(zantoMapPlugin::kRingTopic);
  // Constructed after the refusal was arranged, since attaching happens in the constructor. The
  // empty topic records that there is nothing to detach later.
  TestPlugin deaf(Type::Shader);
  EXPECT_TRUE(deaf.getTopic().empty());
  ring().send(zantoMapPlugin::kRingTopic, zantoMapPlugin::kImageReplaced, nullptr);
  EXPECT_TRUE(commands().updates().empty());
}

}  // namespace
