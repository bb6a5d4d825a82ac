// The texture layer through the host's texture handler: spot rules, outputs by the
// access flags, the quality factor, flags, the projection popup and "Copy Settings...".
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "hostapi/textures.h"
#include "servers/ServerFixture.h"
#include "servers/zantoMapTexture.h"

namespace {

using servertest::lastSpot;

class TextureLayer : public servertest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    start(simhost::HandlerKind::Texture, hostapi::kTextureHandlerClass, hostapi::kTextureHandlerVersion);
    texture = textures().addTexture();
    layer = textures().addLayer(texture, hostapi::kProceduralLayer);
  }

  // An instance of the layer with the file picked on its own panel.
  HostInstance make(const std::string& path) {
    HostInstance i = server->create(layer);
    EXPECT_NE(i, nullptr);
    LWXPanelID id = nullptr;
    EXPECT_EQ(server->openInterface(record(hostapi::kTextureInterfaceClass).activate, i, 4, &id), 0);
    pick(panelOf(id), path);
    panel = &panelOf(id);
    return i;
  }
  static zantoMapTexture& of(HostInstance i) { return *static_cast<zantoMapTexture*>(i); }

  // A spot at the origin of texture space with the host's sizes, asking for `flags`.
  static LWTextureAccess spotAt(double hostSpot, int flags = hostapi::kTextureWantsColour, double size = 1.0) {
    LWTextureAccess a{};
    a.size[0] = a.size[1] = a.size[2] = size;
    a.spotSize = hostSpot;
    a.axis = 2;
    a.flags = flags;
    a.bumpAmplitude = 1.0;
    for (double& c : a.colour) c = -7;
    for (double& g : a.gradient) g = -7;
    return a;
  }

  HostTextureID texture = nullptr;
  HostTextureLayerID layer = nullptr;
  simhost::XPanels::Panel* panel = nullptr;
};

TEST_F(TextureLayer, RegisteredBeforeItsInterfaceAfterTheShader) {
  std::vector<std::string> order;
  for (const ServerRecord& r : module.servers())
    if (std::string(r.name) == "zantoMapPro") order.push_back(r.className);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"ShaderHandler", "ShaderInterface", "TextureHandler", "TextureInterface"}));
  const ServerRecord& r = record(hostapi::kTextureHandlerClass);
  ASSERT_NE(r.tags, nullptr);
  EXPECT_STREQ(r.tags[2].string, "zantoMap Texture");
  EXPECT_EQ(r.tags[2].tag, 0x40000u);
  EXPECT_EQ(r.tags[3].string, nullptr);
  EXPECT_EQ(record(hostapi::kTextureInterfaceClass).tags, r.tags);
  // Another interface version is refused.
  simhost::HandlerServer other(simhost::HandlerKind::Texture, r.activate);
  EXPECT_NE(other.activate(4), hostapi::kActivated);
}

TEST_F(TextureLayer, ThePanelOffersFiveProjectionsAndNoPreviewInModeler) {
  HostInstance i = make(image("a.exr"));
  EXPECT_EQ(panel->popupRows(ZC_PROJECTION),
            (std::vector<std::string>{"Planar", "Cylindrical", "Spherical", "Cubic", "Front"}));
  EXPECT_TRUE(panel->exists(ZC_PREVIEW));
  EXPECT_FALSE(panel->exists(ZC_UVMAP));
  EXPECT_EQ(panel->userDataOf(ZC_COPY_SETTINGS), i);
  server->destroy(i);
  host.setSystemID(simhost::Host::kModeler);
  hkit::LightWave::Init();
  HostInstance m = make(image("a.exr"));
  EXPECT_FALSE(panel->exists(ZC_PREVIEW));
  server->destroy(m);
  host.setSystemID(simhost::Host::kLayout);
  hkit::LightWave::Init();
}

// The spot rules as functions of their inputs (one row per rule).
TEST_F(TextureLayer, SpotRules) {
  EXPECT_TRUE(zantoMapTexture::usesHostSpot(0, 0.05));
  EXPECT_FALSE(zantoMapTexture::usesHostSpot(1, 0.05));
  EXPECT_FALSE(zantoMapTexture::usesHostSpot(0, 1e-08));
  const double ones[3] = {1, 1, 1};
  struct Row {
    double spot;
    int mode;
    double hostSpot;
    double quality, footprint;
    double expectSpot;
    bool expectFixed;
  } rows[] = {
      // A render: distance 10 x pixel angle 0.001, times the footprint factor 2.
      {10 * 0.001, 1, 0.05, 1, 2, 0.02, false},
      // The camera spot: times the quality factor, never fixed.
      {10 * 0.001, 0, 1e-08, 20, 2, 0.2, false},
      // A preview: the host's spot, fixed when it matches the size reference.
      {0.001, 0, 0.001, 1, 8, 0.001, true},
      {0.002, 0, 0.002, 1, 8, 0.002, false},
  };
  for (const Row& r : rows) {
    const auto f = zantoMapTexture::scaleFootprint(r.spot, r.mode, r.hostSpot, ones, r.quality, r.footprint);
    EXPECT_DOUBLE_EQ(f.spot, r.expectSpot) << r.hostSpot;
    EXPECT_EQ(f.fixed, r.expectFixed) << r.hostSpot;
  }
  // The reference takes all three sizes: (0.25, 1.25, 1.5) sums to what (1, 1, 1) does.
  const double mixed[3] = {0.25, 1.25, 1.5};
  EXPECT_TRUE(zantoMapTexture::scaleFootprint(0.001, 0, 0.001, mixed, 1, 8).fixed);
}

TEST_F(TextureLayer, ARenderSpotComesFromTheCameraDistanceAndTheFootprintFactor) {
  HostInstance i = make(image("a.exr"));
  zantoMapTexture& t = of(i);
  EXPECT_EQ(t.getQualityFactor(), 1.0);  // defined before the first new time
  t.getImageInstance().getQuality()->SetValue(0.5);
  server->init(i, 1);
  server->newTime(i, 0, 0.0);
  EXPECT_DOUBLE_EQ(t.getFootprintFactor(), 2.0);
  EXPECT_DOUBLE_EQ(t.getQualityFactor(), 2.0);
  LWTextureAccess a = spotAt(0.05);
  server->evaluate(i, a);
  const double expected = 10.0 * t.getPixelAngle() * 2.0;
  EXPECT_GT(t.getPixelAngle(), 0.0);
  EXPECT_DOUBLE_EQ(lastSpot().dU, expected);
  EXPECT_DOUBLE_EQ(lastSpot().dV, expected);
  server->cleanup(i);
  server->destroy(i);
}

TEST_F(TextureLayer, TheCameraSpotTakesTheQualityFactorOfThisFrame) {
  HostInstance i = make(image("a.exr"));
  zantoMapTexture& t = of(i);
  // The quality animates from 100% at frame 0 to 25% at frame 1: the factor follows at
  // the frame it changes, not one later.
  const hkit::VParm& quality = *t.getImageInstance().getQuality();
  ASSERT_NE(quality.getID(), nullptr);
  envelopes().setKey(quality.getID(), 0, 0.0, 1.0);
  envelopes().setKey(quality.getID(), 0, 1 / 30.0, 0.25);
  for (bool fprime : {false, true}) {
    core->zc_set_FPrime_status(fprime);
    server->newTime(i, 0, 0.0);
    EXPECT_DOUBLE_EQ(t.getQualityFactor(), fprime ? 10.0 : 1.0);
    server->newTime(i, 1, 1 / 30.0);
    EXPECT_DOUBLE_EQ(t.getQualityFactor(), fprime ? 40.0 : 4.0);
    LWTextureAccess a = spotAt(zantoMapTexture::kCameraSpot);
    server->evaluate(i, a);
    EXPECT_DOUBLE_EQ(lastSpot().dU, 10.0 * t.getPixelAngle() * t.getQualityFactor()) << fprime;
  }
  server->destroy(i);
}

TEST_F(TextureLayer, APreviewSpotMatchingTheSizeReferenceUsesTheFixedFootprints) {
  HostInstance i = make(image("a.exr"));
  server->newTime(i, 0, 0.0);
  LWTextureAccess a = spotAt(0.001);
  server->evaluate(i, a);
  EXPECT_EQ(lastSpot().dU, 0.03);
  EXPECT_EQ(lastSpot().dV, 0.03);
  LWTextureAccess b = spotAt(0.002);
  server->evaluate(i, b);
  EXPECT_DOUBLE_EQ(lastSpot().dU, 0.002);
  // A layer twice as tall: the v footprint is half the u one.
  LWTextureAccess tall = spotAt(0.002);
  tall.size[1] = 2;
  server->evaluate(i, tall);
  EXPECT_DOUBLE_EQ(lastSpot().dU, 0.002);
  EXPECT_DOUBLE_EQ(lastSpot().dV, 0.001);
  // The gradient's spot is the smaller of the two.
  tall.flags = hostapi::kTextureWantsGradient;
  server->evaluate(i, tall);
  EXPECT_DOUBLE_EQ(lastSpot().spot, 0.001);
  LWTextureAccess g = spotAt(0.001, hostapi::kTextureWantsGradient);
  server->evaluate(i, g);
  EXPECT_EQ(lastSpot().spot, 0.03);
  server->destroy(i);
}

TEST_F(TextureLayer, OutputsByTheAccessFlags) {
  HostInstance i = make(constantImage("rgba.exr", {{"R", 0.2f}, {"G", 0.4f}, {"B", 0.6f}, {"A", 0.8f}}));
  panel->setInt(ZC_INVERT, 1);  // the corrector inverts colour and value
  server->newTime(i, 0, 0.0);

  // Colour: red, green and blue corrected, the alpha output not; c x corrected alpha back.
  LWTextureAccess a = spotAt(0.01);
  const double v = server->evaluate(i, a);
  EXPECT_NEAR(a.colour[0], 0.8, 1e-6);
  EXPECT_NEAR(a.colour[1], 0.6, 1e-6);
  EXPECT_NEAR(a.colour[2], 0.4, 1e-6);
  EXPECT_NEAR(a.colour[3], 0.8, 1e-6);
  EXPECT_NEAR(v, 0.2, 1e-6);
  EXPECT_EQ(a.gradient[0], -7);

  // Scalar: the corrected value, nothing written.
  LWTextureAccess s = spotAt(0.01, 0);
  EXPECT_NEAR(server->evaluate(i, s), 0.2, 1e-6);
  EXPECT_EQ(s.colour[0], -7);
  EXPECT_EQ(s.gradient[0], -7);

  // Gradient: the normal of the uncorrected (flat) gradient, the corrected coverage.
  LWTextureAccess g = spotAt(0.01, hostapi::kTextureWantsGradient);
  EXPECT_NEAR(server->evaluate(i, g), 0.0, 1e-6);
  for (double n : g.gradient) EXPECT_EQ(n, 0.0);
  EXPECT_EQ(g.colour[0], -7);
  server->destroy(i);
}

// The bump comes from the image's own differences: the corrector changes the returned
// coverage, never the gradient.
TEST_F(TextureLayer, TheGradientIsUncorrected) {
  HostInstance i = make(rampImage("ramp.exr"));
  server->newTime(i, 0, 0.0);
  double plain[3] = {0, 0, 0};
  for (int invert : {0, 1}) {
    panel->setInt(ZC_INVERT, invert);
    server->newTime(i, 0, 0.0);
    LWTextureAccess g = spotAt(0.01, hostapi::kTextureWantsGradient);
    EXPECT_NEAR(server->evaluate(i, g), invert ? 0.0 : 1.0, 1e-6);
    if (!invert) {
      std::copy(std::begin(g.gradient), std::end(g.gradient), plain);
      EXPECT_GT(std::fabs(plain[0]), 0.0);  // the ramp runs along u
    } else {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(g.gradient[k], plain[k]) << k;
    }
  }
  // Twice the host's bump amplitude, twice the bump.
  panel->setInt(ZC_INVERT, 0);
  server->newTime(i, 0, 0.0);
  LWTextureAccess g = spotAt(0.01, hostapi::kTextureWantsGradient);
  g.bumpAmplitude = 2.0;
  server->evaluate(i, g);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(g.gradient[k], 2.0 * plain[k]) << k;
  server->destroy(i);
}

// On the image's left edge under reset tiling, on a bilinear level (one texel of level 1
// wide), the four texels' left half is missing: coverage 0.5 over the halved edge values.
// The coverage scales the alpha output and the returned value alike.
TEST_F(TextureLayer, AtAResetEdgeTheCoverageScalesAlphaAndTheValue) {
  HostInstance i = make(constantImage("rgba.exr", {{"R", 0.2f}, {"G", 0.4f}, {"B", 0.6f}, {"A", 0.8f}}));
  panel->pickRow(ZC_U_TILING, 0);  // reset
  panel->setInt(ZC_INVERT, 1);
  server->newTime(i, 0, 0.0);
  LWTextureAccess a = spotAt(1.0 / 16);
  a.texturePos[0] = -0.5;            // u = 0
  a.texturePos[1] = 0.5 - 8.5 / 16;  // a texel centre of level 1
  const double v = server->evaluate(i, a);
  EXPECT_NEAR(a.colour[3], 0.5 * 0.4, 1e-6);
  EXPECT_NEAR(v, 0.5 * (1 - 0.4), 1e-6);
  server->destroy(i);
}

// Both sampling roads get the layer's LoD blending and its U and V tiling as wrap modes.
TEST_F(TextureLayer, TheSamplerGetsTheBlendingAndTheTilingOfEachAxis) {
  HostInstance i = make(image("a.exr"));
  of(i).getImageInstance().getOverlap()->SetValue(0.3);
  panel->pickRow(ZC_U_TILING, CI_Mirror);
  panel->pickRow(ZC_V_TILING, CI_Edge);
  server->newTime(i, 0, 0.0);
  for (int flags : {hostapi::kTextureWantsColour, hostapi::kTextureWantsGradient}) {
    lastSpot() = {};
    LWTextureAccess a = spotAt(0.01, flags);
    server->evaluate(i, a);
    EXPECT_DOUBLE_EQ(lastSpot().blend, 0.3) << flags;
    EXPECT_EQ(lastSpot().wrapU, CI_Mirror) << flags;
    EXPECT_EQ(lastSpot().wrapV, CI_Edge) << flags;
  }
  server->destroy(i);
}

// The host's axis chooses the plane: along Z a spot's x runs across the image, along X
// its z does.
TEST_F(TextureLayer, TheHostsAxisChoosesThePlane) {
  HostInstance i = make(rampImage("ramp.exr"));
  server->newTime(i, 0, 0.0);
  double value[3] = {};
  for (int axis : {0, 2}) {
    LWTextureAccess a = spotAt(0.01, 0);
    a.texturePos[0] = 0.25;
    a.axis = axis;
    value[axis] = server->evaluate(i, a);
  }
  EXPECT_NEAR(value[2] - value[0], 0.25, 1e-3);
  server->destroy(i);
}

TEST_F(TextureLayer, NothingWithoutAnImageOrOutsideAResetTiling) {
  HostInstance i = server->create(layer);
  LWTextureAccess a = spotAt(0.01);
  EXPECT_EQ(server->evaluate(i, a), 0.0);
  EXPECT_EQ(a.colour[0], -7);
  EXPECT_EQ(server->newTime(i, 0, 0.0), nullptr);
  server->destroy(i);

  HostInstance j = make(image("a.exr"));
  panel->pickRow(ZC_U_TILING, 0);  // reset
  server->newTime(j, 0, 0.0);
  LWTextureAccess outside = spotAt(0.01);
  outside.texturePos[0] = 3.0;
  EXPECT_EQ(server->evaluate(j, outside), 0.0);
  EXPECT_EQ(outside.colour[0], -7);
  server->destroy(j);
}

TEST_F(TextureLayer, FlagsFollowTheTexturesReturnTypeAndReturnValue) {
  HostInstance plain = server->create(layer);
  EXPECT_EQ(server->flags(plain), 0x0Fu);
  textures().setReturnType(texture, 1);
  HostInstance scalar = server->create(layer);
  EXPECT_EQ(of(scalar).getReturnType(), 1);
  EXPECT_EQ(server->flags(scalar), 0x8Fu);
  int on = 1;
  hkit::XPanel none;
  of(scalar).DataSet(none, ZC_RETURN_VALUE, &on);
  EXPECT_EQ(server->flags(scalar), 0x0Fu);
  // A copy takes the return type.
  EXPECT_EQ(server->copy(plain, scalar), nullptr);
  EXPECT_EQ(of(plain).getReturnType(), 1);
  server->destroy(plain);
  server->destroy(scalar);
  // Without the layer's host functions: type 3, no parent group.
  host.withhold(hostapi::kTextureFuncsGlobal);
  HostInstance bare = server->create(layer);
  EXPECT_EQ(of(bare).getReturnType(), 3);
  server->destroy(bare);
  host.withhold(hostapi::kTextureFuncsGlobal, false);
}

TEST_F(TextureLayer, ParametersLiveInTheLayersGroupAndAScalarTextureGetsTheEmptyGroup) {
  const HostGroupID group = envelopes().createGroup(nullptr, "Layer");
  textures().setLayerGroup(layer, group);
  textures().setReturnType(texture, 1);
  HostInstance i = make(image("a.exr"));
  EXPECT_EQ(envelopes().groupParent(of(i).getImageInstance().getChannelGroup().getID()), group);
  EXPECT_EQ(of(i).getTextureID(), texture);
  ASSERT_TRUE(panel->containers.count(0x9100));
  EXPECT_TRUE(panel->containers.at(0x9100).members.empty());
  server->destroy(i);
}

// "Yes": the layer's host image goes to the core's conversion, whose file becomes the
// instance's image. The conversion itself is the converter's (not linked here): the slot
// answers with a file made for the image it is handed.
TEST_F(TextureLayer, CopySettingsWithTheImageLoadsTheConvertedPicture) {
  LWImageID picture = host.service<simhost::Images>().add("scan", 8, 8, true, false);
  HostTextureLayerID source = textures().addLayer(texture, hostapi::kImageLayer);
  textures().setParam(source, 9, &picture);
  static LWImageID handed = nullptr;
  static std::string made;
  made = image("scan.exr", 0.5f);
  plugintest::CountingCore::table().zc_convertLWImage = [](LWImageID image) -> const char* {
    handed = image;
    return made.c_str();
  };
  HostInstance i = make(image("a.exr"));
  messages().scriptAnswers({1});
  panel->pickRow(ZC_COPY_SETTINGS, 0);
  EXPECT_EQ(handed, picture);
  EXPECT_EQ(std::string(zantoMap::orEmpty(core->zc_getName(of(i).getImageInstance().getImage()))), "scan.exr");
  ASSERT_EQ(messages().ofKind("info").size(), 1u);
  EXPECT_EQ(messages().ofKind("info")[0].line2, "scan");
  server->destroy(i);
}

TEST_F(TextureLayer, CopySettingsOffersTheImageLayersOfTheTexture) {
  LWImageID picture = host.service<simhost::Images>().add("holiday.png", 4, 4, true, false);
  HostTextureLayerID first = textures().addLayer(texture, hostapi::kImageLayer);
  textures().setParam(first, 9, &picture);
  const double size[3] = {3, 4, 5};
  textures().setParam(first, 2, size);
  textures().addLayer(texture, 2);  // a gradient
  HostTextureLayerID empty = textures().addLayer(texture, hostapi::kImageLayer);
  LWImageID none = nullptr;
  textures().setParam(empty, 9, &none);

  HostInstance i = make(image("a.exr"));
  const std::size_t updates = commands().updates().size();
  EXPECT_EQ(panel->popupRows(ZC_COPY_SETTINGS), (std::vector<std::string>{"holiday.png", ""}));
  // A row whose layer has no image does nothing.
  panel->pickRow(ZC_COPY_SETTINGS, 1);
  EXPECT_TRUE(messages().all().empty());
  // No: only the settings, and the box names the source image.
  messages().scriptAnswers({0});
  panel->pickRow(ZC_COPY_SETTINGS, 0);
  ASSERT_EQ(messages().ofKind("yesno").size(), 1u);
  EXPECT_EQ(messages().ofKind("yesno")[0].title, "zantoMap: Copy texture Layer");
  ASSERT_EQ(messages().ofKind("info").size(), 1u);
  EXPECT_EQ(messages().ofKind("info")[0].line1, "Layer settings copied from");
  EXPECT_EQ(messages().ofKind("info")[0].line2, "holiday.png");
  // The host is asked once to refresh the layer copied into; so it is for a changed value.
  const std::pair<std::string, void*> update{"TextureHandler", i};
  EXPECT_EQ(commands().updates(), (std::vector<std::pair<std::string, void*>>(updates + 1, update)));
  panel->setInt(ZC_INVERT, 1);
  EXPECT_EQ(commands().updates(), (std::vector<std::pair<std::string, void*>>(updates + 2, update)));
  double copied[3] = {0, 0, 0};
  ASSERT_TRUE(textures().param(layer, 2, copied));
  EXPECT_EQ(copied[2], 5.0);
  EXPECT_TRUE(zantoMap::orEmpty(core->zc_getName(of(i).getImageInstance().getImage())) == std::string("a.exr"));
  server->destroy(i);
}

// Render threads share one instance; nothing they do writes the instance.
TEST_F(TextureLayer, ManyRenderThreadsAtOnce) {
  HostInstance i = make(image("a.exr", 0.25f));
  server->init(i, 1);
  server->newTime(i, 0, 0.0);
  std::vector<LWTextureAccess> samples;
  for (int k = 0; k < 2000; ++k) {
    LWTextureAccess a = spotAt(0.01);
    a.texturePos[0] = (k % 97) / 97.0 - 0.5;
    a.texturePos[1] = (k % 89) / 89.0 - 0.5;
    a.worldPos[0] = a.texturePos[0];
    samples.push_back(a);
  }
  const std::vector<double> values = server->render(i, samples, 8);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    ASSERT_NEAR(samples[k].colour[0], 0.25, 1e-3) << k;
    ASSERT_EQ(values[k], 0.0);  // a plain colour group gives no value
  }
  server->cleanup(i);
  server->destroy(i);
}

}  // namespace
