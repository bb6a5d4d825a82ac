// The surface shader through the host's shader handler: how a sample is blended into
// each surface channel, the bump, the skipped samples, flags, description and panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ProductName.h"
#include "servers/ServerFixture.h"
#include "simhost/BlockState.h"
#include "simhost/RenderScene.h"
#include "servers/zantoMapShader.h"

namespace {

class Shader : public servertest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    start(simhost::HandlerKind::Shader, hostapi::kShaderHandlerClass, hostapi::kShaderHandlerVersion);
    surface = scene().addSurface("Surface", "object");
  }

  HostInstance make(const std::string& path = "") {
    HostInstance i = server->create(surface);
    EXPECT_NE(i, nullptr);
    LWXPanelID id = nullptr;
    EXPECT_EQ(server->openInterface(record(hostapi::kShaderInterfaceClass).activate, i, 4, &id), 0);
    panel = &panelOf(id);
    if (!path.empty()) pick(*panel, path);
    return i;
  }
  static zantoMapShader& of(HostInstance i) { return *static_cast<zantoMapShader*>(i); }

  // A sample at the placement's centre seen from the camera, with the surface's values.
  LWShaderAccess sample() const {
    LWShaderAccess a{};
    a.normalBeforeBump[2] = -1;
    a.shadingNormal[2] = -1;
    for (int k = 0; k < 9; k += 4) a.objectTransform[k] = 1;
    a.raySource[2] = -10;
    a.rayLength = 10;
    a.sourceID = camera;
    a.objectID = reinterpret_cast<LWItemID>(std::uintptr_t{0x10000001});
    a.colour[0] = a.colour[1] = a.colour[2] = 0.5;
    a.luminosity = a.diffuse = a.roughness = a.colourHighlights = a.diffuseSharpness = 0.5;
    return a;
  }

  // One channel shaded with strength and invert from a one-channel image of value v.
  LWShaderAccess shade(int channel, float v, double strength = 1.0, bool invert = false) {
    HostInstance i = make(constantImage("grey" + std::to_string(v) + ".exr", {{"Y", v}}));
    panel->pickRow(ZC_SURFACE_CHANNEL, channel);
    of(i).getImageInstance().setInvert(invert);
    of(i).getImageInstance().getStrength()->SetValue(strength);
    server->newTime(i, 0, 0.0);
    LWShaderAccess a = sample();
    server->evaluate(i, a);
    server->destroy(i);
    return a;
  }

  HostSurfaceID surface = nullptr;
  simhost::XPanels::Panel* panel = nullptr;
};

TEST_F(Shader, GlossinessMapsTheImageValueToRoughness) {
  EXPECT_DOUBLE_EQ(shade(zantoMapShader::Glossiness, 0.0f).roughness, 0.25);
  EXPECT_NEAR(shade(zantoMapShader::Glossiness, 1.0f).roughness, std::exp2(-12.0), 1e-12);
  // Half strength blends with the surface's own roughness.
  EXPECT_NEAR(shade(zantoMapShader::Glossiness, 0.0f, 0.5).roughness, 0.5 * 0.5 + 0.5 * 0.25, 1e-12);
}

TEST_F(Shader, ScalarChannelsBlendTheImageByTheWeight) {
  const LWShaderAccess full = shade(zantoMapShader::Luminosity, 0.9f);
  EXPECT_NEAR(full.luminosity, 0.9, 1e-6);
  EXPECT_NEAR(shade(zantoMapShader::Luminosity, 0.9f, 0.25).luminosity, 0.25 * 0.9 + 0.75 * 0.5, 1e-6);
  EXPECT_NEAR(shade(zantoMapShader::Luminosity, 0.9f, 1.0, true).luminosity, 0.1, 1e-6);
  // Diffuse Sharpness weights like the others: full strength takes the image value, none
  // leaves the surface as it was.
  EXPECT_NEAR(shade(zantoMapShader::DiffuseSharpness, 0.9f, 1.0).diffuseSharpness, 0.9, 1e-6);
  EXPECT_EQ(shade(zantoMapShader::DiffuseSharpness, 0.9f, 0.0).diffuseSharpness, 0.5);
  // Nothing limits the result: a strength above 100% overshoots.
  EXPECT_NEAR(shade(zantoMapShader::Diffuse, 0.9f, 2.0).diffuse, 2 * 0.9 - 0.5, 1e-6);
}

TEST_F(Shader, ColourInvertsBeforeTheCorrectionAndHighlightsAreUncorrected) {
  HostInstance i = make(constantImage("rgb.exr", {{"R", 0.2f}, {"G", 0.4f}, {"B", 0.64f}}));
  of(i).getImageInstance().getCorrector()->GetGamma().SetValue(2.0);
  of(i).getImageInstance().setInvert(true);
  server->newTime(i, 0, 0.0);
  LWShaderAccess a = sample();
  server->evaluate(i, a);
  EXPECT_NEAR(a.colour[0], std::sqrt(0.8), 1e-5);
  EXPECT_NEAR(a.colour[1], std::sqrt(0.6), 1e-5);
  EXPECT_NEAR(a.colour[2], std::sqrt(0.36), 1e-5);
  // A quarter of the strength: a quarter of the image over the surface's own colour.
  of(i).getImageInstance().setInvert(false);
  of(i).getImageInstance().getCorrector()->GetGamma().SetValue(1.0);
  of(i).getImageInstance().getStrength()->SetValue(0.25);
  server->newTime(i, 0, 0.0);
  LWShaderAccess q = sample();
  server->evaluate(i, q);
  const double rgb[3] = {0.2, 0.4, 0.64};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(q.colour[k], 0.25 * rgb[k] + 0.75 * 0.5, 1e-6) << k;
  server->destroy(i);

  HostInstance h = make(constantImage("y.exr", {{"Y", 0.25f}}));
  of(h).getImageInstance().getCorrector()->GetGamma().SetValue(2.0);
  for (int channel : {zantoMapShader::ColourHighlights, zantoMapShader::Luminosity, zantoMapShader::Glossiness}) {
    panel->pickRow(ZC_SURFACE_CHANNEL, channel);
    server->newTime(h, 0, 0.0);
    LWShaderAccess b = sample();
    server->evaluate(h, b);
    if (channel == zantoMapShader::ColourHighlights)
      EXPECT_NEAR(b.colourHighlights, 0.25, 1e-6);
    else if (channel == zantoMapShader::Luminosity)
      EXPECT_NEAR(b.luminosity, 0.5, 1e-6);
    else  // the corrected 0.5
      EXPECT_NEAR(b.roughness, std::exp2(-7.0), 1e-7);
  }
  server->destroy(h);
}

TEST_F(Shader, BumpTiltsTheNormalAgainstTheGradientAndInvertTiltsItBack) {
  // A ramp along u: the grey value grows to the right.
  HostInstance i = make(rampImage("ramp.exr"));
  panel->pickRow(ZC_SURFACE_CHANNEL, zantoMapShader::Bump);
  panel->setInt(ZC_TEXTURE_AXIS, 2);
  double tilt[2] = {0, 0};
  for (bool invert : {false, true}) {
    of(i).getImageInstance().setInvert(invert);
    server->newTime(i, 0, 0.0);
    LWShaderAccess a = sample();
    server->evaluate(i, a);
    const double len = std::hypot(a.shadingNormal[0], a.shadingNormal[1], a.shadingNormal[2]);
    EXPECT_NEAR(len, 1.0, 1e-12);
    EXPECT_EQ(a.colour[0], 0.5);  // nothing else is written
    tilt[invert] = a.shadingNormal[0];
  }
  EXPECT_LT(tilt[0], 0.0);
  EXPECT_NEAR(tilt[1], -tilt[0], 1e-9);

  // The object turned a quarter about Z, its x axis along the world's y: the tilt follows
  // the transformation's first row into the world.
  of(i).getImageInstance().setInvert(false);
  server->newTime(i, 0, 0.0);
  LWShaderAccess turned = sample();
  const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  std::copy(quarter, quarter + 9, turned.objectTransform);
  server->evaluate(i, turned);
  EXPECT_NEAR(turned.shadingNormal[0], 0.0, 1e-12);
  EXPECT_NEAR(turned.shadingNormal[1], tilt[0], 1e-12);

  // No weight: the unbumped normal, normalised. A transformation that is no number gives
  // no direction: the normal before bumping stays.
  of(i).getImageInstance().setInvert(false);
  of(i).getImageInstance().getStrength()->SetValue(0.0);
  server->newTime(i, 0, 0.0);
  LWShaderAccess still = sample();
  still.normalBeforeBump[2] = -2;
  server->evaluate(i, still);
  EXPECT_EQ(still.shadingNormal[2], -1.0);
  of(i).getImageInstance().getStrength()->SetValue(1.0);
  server->newTime(i, 0, 0.0);
  LWShaderAccess broken = sample();
  broken.objectTransform[0] = NAN;
  server->evaluate(i, broken);
  EXPECT_EQ(broken.shadingNormal[0], 0.0);
  EXPECT_EQ(broken.shadingNormal[2], -1.0);
  server->destroy(i);
}

// The spot from the ray: half the pixel angle over the ray from the camera, or over the
// camera's distance to the ray's source plus the ray; times the footprint factor and the
// object's 1 / world scale. The placement is of size 1, so the footprints are the spot.
TEST_F(Shader, TheSpotComesFromTheRayAndTheObjectsScale) {
  const LWItemID object = scene().addObject("big", "big", "big");
  scene().setScaling(object, {1, 4, 2});
  const LWItemID light = scene().addItem(hostapi::kLightItem, "Light");
  HostInstance i = make(image("a.exr"));
  of(i).getImageInstance().getQuality()->SetValue(0.5);
  server->init(i, 1);
  server->newTime(i, 0, 0.0);
  const double angle = of(i).getPixelAngle();
  ASSERT_GT(angle, 0.0);
  ASSERT_DOUBLE_EQ(of(i).getFootprintFactor(), 2.0);
  struct Row {
    LWItemID source, object;
    double sourceZ, rayLength, spot;
  } rows[] = {
      {camera, nullptr, -10, 10, angle * 10 * 0.5 * 2},
      // From a point 6 units before the camera, a ray of 3 more.
      {light, nullptr, -4, 3, angle * 0.5 * (6 + 3) * 2},
      // On an object scaled 4 at most: a quarter.
      {camera, object, -10, 10, angle * 10 * 0.5 * 2 / 4},
  };
  for (const Row& r : rows) {
    LWShaderAccess a = sample();
    a.sourceID = r.source;
    if (r.object) a.objectID = r.object;
    a.raySource[2] = r.sourceZ;
    a.rayLength = r.rayLength;
    server->evaluate(i, a);
    EXPECT_DOUBLE_EQ(servertest::lastSpot().dU, r.spot) << r.rayLength;
    EXPECT_DOUBLE_EQ(servertest::lastSpot().dV, r.spot) << r.rayLength;
  }
  // A placement twice as tall: the v footprint is half the u one.
  of(i).getImageInstance().getTexture()->getSize().SetValue({1, 2, 1});
  server->newTime(i, 0, 0.0);
  LWShaderAccess tall = sample();
  server->evaluate(i, tall);
  EXPECT_DOUBLE_EQ(servertest::lastSpot().dU, rows[0].spot);
  EXPECT_DOUBLE_EQ(servertest::lastSpot().dV, rows[0].spot / 2);
  // The bump's spot is the smaller of the two.
  panel->pickRow(ZC_SURFACE_CHANNEL, zantoMapShader::Bump);
  server->newTime(i, 0, 0.0);
  server->evaluate(i, tall);
  EXPECT_DOUBLE_EQ(servertest::lastSpot().spot, rows[0].spot / 2);
  server->cleanup(i);
  server->destroy(i);
}

// Both sampling roads (a colour and the bump) get the LoD blending and the placement's U
// and V tiling as wrap modes.
TEST_F(Shader, TheSamplerGetsTheBlendingAndTheTilingOfEachAxis) {
  HostInstance i = make(image("a.exr"));
  of(i).getImageInstance().getOverlap()->SetValue(0.3);
  panel->pickRow(ZC_U_TILING, CI_Mirror);
  panel->pickRow(ZC_V_TILING, CI_Edge);
  for (int channel : {zantoMapShader::Colour, zantoMapShader::Bump}) {
    panel->pickRow(ZC_SURFACE_CHANNEL, channel);
    server->newTime(i, 0, 0.0);
    servertest::lastSpot() = {};
    LWShaderAccess a = sample();
    server->evaluate(i, a);
    EXPECT_DOUBLE_EQ(servertest::lastSpot().blend, 0.3) << channel;
    EXPECT_EQ(servertest::lastSpot().wrapU, CI_Mirror) << channel;
    EXPECT_EQ(servertest::lastSpot().wrapV, CI_Edge) << channel;
  }
  server->destroy(i);
}

TEST_F(Shader, AMeshlessSampleIsSkippedOnlyUnderTheUVProjection) {
  HostInstance i = make(image("a.exr", 0.75f));
  LWShaderAccess planar = sample();
  planar.objectID = reinterpret_cast<LWItemID>(zantoMapShader::kMeshlessObject);
  server->newTime(i, 0, 0.0);
  server->evaluate(i, planar);
  EXPECT_NEAR(planar.colour[0], 0.75, 1e-3);
  panel->pickRow(ZC_PROJECTION, Texture::UV);
  server->newTime(i, 0, 0.0);
  LWShaderAccess uv = sample();
  uv.objectID = reinterpret_cast<LWItemID>(zantoMapShader::kMeshlessObject);
  server->evaluate(i, uv);
  EXPECT_EQ(uv.colour[0], 0.5);
  server->destroy(i);
}

TEST_F(Shader, NoImageLeavesTheSampleAndDescribesTheProduct) {
  HostInstance i = make();
  EXPECT_STREQ(server->describe(i), ZANTOMAP_NAME " " ZANTOMAP_VERSION " " ZANTOMAP_PLATFORM);
  EXPECT_EQ(server->newTime(i, 0, 0.0), nullptr);
  LWShaderAccess a = sample();
  server->evaluate(i, a);
  EXPECT_EQ(a.colour[0], 0.5);
  pick(*panel, image("a.exr"));
  panel->pickRow(ZC_SURFACE_CHANNEL, zantoMapShader::ColourFiltering);
  panel->readAll();
  EXPECT_STREQ(server->describe(i), "zM:Col. Filtering - a.exr");
  // A copy takes the description line and the settings.
  HostInstance c = server->create(surface);
  EXPECT_EQ(server->copy(c, i), nullptr);
  EXPECT_STREQ(server->describe(c), "zM:Col. Filtering - a.exr");
  EXPECT_EQ(of(c).getImageInstance().getSurfaceChannel(), zantoMapShader::ColourFiltering);
  server->destroy(c);
  // Read back from a scene, the instance describes itself as it was saved.
  simhost::BlockWriter w;
  EXPECT_EQ(server->save(i, w.state()), nullptr);
  simhost::BlockReader r(w.bytes());
  HostInstance d = server->create(surface);
  EXPECT_EQ(server->load(d, r.state()), nullptr);
  EXPECT_STREQ(server->describe(d), "zM:Col. Filtering - a.exr");
  server->destroy(d);
  server->destroy(i);
}

TEST_F(Shader, ParametersLiveInTheSurfacesGroupAndAChannelPastTheTableWritesNothing) {
  const HostGroupID group = envelopes().createGroup(nullptr, "Surface");
  scene().setSurfaceGroup(surface, group);
  const HostTextureID base = textures().addTexture();
  scene().setChannelTexture(surface, "BaseColor", base);
  HostInstance i = make(image("a.exr", 0.75f));
  EXPECT_EQ(envelopes().groupParent(of(i).getImageInstance().getChannelGroup().getID()), group);
  EXPECT_EQ(of(i).getTextureID(), base);
  of(i).getImageInstance().setSurfaceChannel(14);
  server->newTime(i, 0, 0.0);
  const LWShaderAccess before = sample();
  LWShaderAccess a = before;
  server->evaluate(i, a);
  EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
  server->destroy(i);
}

TEST_F(Shader, FlagsAnnounceTheChannelWritten) {
  const unsigned int expected[] = {0x2, 0x4, 0x8, 0x10, 0x100, 0x20, 0x40, 0x80, 0x200, 0x1, 0x2, 0x2, 0x2, 0x2};
  HostInstance i = make();
  for (int channel = 0; channel < 14; ++channel) {
    panel->pickRow(ZC_SURFACE_CHANNEL, channel);
    EXPECT_EQ(server->flags(i), expected[channel]) << channel;
  }
  EXPECT_EQ(zantoMapShader::channelFlags(14), 0x2u);
  EXPECT_EQ(panel->popupRows(ZC_PROJECTION).size(), 6u);
  server->destroy(i);
}

TEST_F(Shader, TheOpenGLLayerButtonIsOffOnHostsUpTo92Build1165) {
  struct Row {
    int major, minor, build;
    bool disabled;
  } rows[] = {{9, 2, 1165, true}, {9, 0, 10, true}, {9, 2, 1166, false}, {9, 3, 0, false}, {10, 0, 0, false}};
  for (const Row& r : rows) {
    host.setProductInfo(simhost::Host::productInfoFor(r.major, r.minor, r.build));
    // The button needs an image in any case.
    HostInstance i = make(image("a.exr"));
    EXPECT_EQ(!panel->enabled(ZC_OGL_LAYER), r.disabled) << r.major << "." << r.minor << " " << r.build;
    if (r.disabled) {
      EXPECT_EQ(panel->disabledMessage(ZC_OGL_LAYER), "This function is disabled in LightWave 3D V9.0-V9.2");
    }
    server->destroy(i);
  }
}

TEST_F(Shader, AutomaticSizingFitsThePlacementToTheSurface) {
  const LWItemID object = scene().addObject("object", "object", "object");
  st_GCoreVertex* a = meshes().addVertex(object, {-1, 0, -0.5f});
  st_GCoreVertex* b = meshes().addVertex(object, {3, 2, 0.5f});
  st_GCoreVertex* c = meshes().addVertex(object, {3, 0, 0.5f});
  meshes().addPolygon(object, {a, b, c}, "Surface");
  HostInstance i = make();
  const std::size_t updates = commands().updates().size();
  panel->press(ZC_AUTOMATIC_SIZING);
  const hkit::VParm& size = of(i).getImageInstance().getTexture()->getSize();
  EXPECT_EQ(size.x, 4.0);
  EXPECT_EQ(size.y, 2.0);
  EXPECT_EQ(size.z, 1.0);
  // The host is asked once to refresh the sized instance; so it is for a changed value.
  const std::pair<std::string, void*> update{"ShaderHandler", i};
  EXPECT_EQ(commands().updates(), (std::vector<std::pair<std::string, void*>>(updates + 1, update)));
  panel->pickRow(ZC_SURFACE_CHANNEL, zantoMapShader::Diffuse);
  EXPECT_EQ(commands().updates(), (std::vector<std::pair<std::string, void*>>(updates + 2, update)));
  server->destroy(i);
}

// The render scene's plane through its UV map from several render threads at once: each
// thread reads the mesh into its own cache, and every sample shades as it does alone.
TEST_F(Shader, ManyRenderThreadsThroughTheUVMap) {
  simhost::RenderScene render(host, 48, 36, 1, 4);
  testimg::ExrLayout layout;
  layout.width = layout.height = 64;
  layout.channels = {{"R", Imf::FLOAT}, {"G", Imf::FLOAT}, {"B", Imf::FLOAT}};
  testimg::writeTiled(content + "ramps.exr", layout,
                      [](int c, int level, int x, int y) { return static_cast<float>(((x + c * y) << level) % 64) / 64.0f; });
  surface = render.surface(render.plane());
  HostInstance i = make(content + "ramps.exr");
  panel->pickRow(ZC_PROJECTION, Texture::UV);
  panel->pickRow(ZC_UVMAP, 1);
  server->init(i, 1);
  server->newTime(i, 0, 0.0);
  std::vector<LWShaderAccess> alone, together;
  for (const simhost::RenderScene::Hit& h : render.castAll(0, 2))
    if (h.object == render.plane()) alone.push_back(render.shaderAccess(h, 0));
  ASSERT_GT(alone.size(), 100u);
  together = alone;
  for (LWShaderAccess& a : alone) server->evaluate(i, a);
  server->render(i, together, 4);
  int changed = 0;
  for (std::size_t k = 0; k < alone.size(); ++k) {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(together[k].colour[c], alone[k].colour[c]) << k;
    changed += alone[k].colour[0] != 0.5;
  }
  EXPECT_GT(changed, 50);
  server->cleanup(i);
  server->destroy(i);
}

}  // namespace
