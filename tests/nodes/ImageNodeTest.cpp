// The image node and the front every node shares: construction and refusals, the node's
// inputs and outputs as the host sees them, the spot size, the outputs' values (blend,
// invert, background on a miss, bump and normal), ghosting, automatic sizing, saved
// blocks, copies, and evaluation from many render threads with a connected input.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "NodeFixture.h"
#include "framework/LWServer.h"
#include "nodes/NodeFront.h"
#include "nodes/zantoMapNode.h"
#include "nodes/zantoMapNodeEx.h"
#include "nodes/zantoMapNodeNMap.h"

namespace {

using nodetest::Nodes;
using Node = zantoMapNode;

class ImageNode : public nodetest::NodeTest {};

TEST_F(ImageNode, MadeWithItsColourOutputsAndInputsInOrder) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  ASSERT_NE(n, nullptr);
  const HostNodeID id = nodes.nodeOf(n);
  EXPECT_EQ(graph().colour(id), (std::array<int, 3>{120, 160, 0}));
  const auto outputs = graph().liveOutputs(id);
  const std::vector<std::pair<std::string, int>> expectOut = {
      {"Colour", 1}, {"RGB", 1}, {"Alpha", 2}, {"Normal", 3}, {"Bump", 3}};
  ASSERT_EQ(outputs.size(), expectOut.size());
  for (std::size_t i = 0; i < outputs.size(); ++i)
    EXPECT_EQ(std::make_pair(outputs[i].name, outputs[i].type), expectOut[i]);
  const std::vector<std::pair<std::string, int>> expectIn = {
      {"BG Colour", 1},    {"Blending", 4}, {"Opacity", 2},  {"BumpAmp", 2}, {"Invert", 4},   {"Quality", 2},
      {"LoD Blending", 2}, {"LeftEdge", 2}, {"Width", 2},    {"TopEdge", 2}, {"Height", 2},   {"U Tiles", 2},
      {"V Tiles", 2},      {"U Offset", 2}, {"V Offset", 2}, {"Scale", 3},   {"Position", 3}, {"Rotation", 3}};
  const auto inputs = graph().inputs(id);
  ASSERT_EQ(inputs.size(), expectIn.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(std::make_pair(inputs[i].name, inputs[i].type), expectIn[i]);
  EXPECT_EQ(n->getServerClassName(), std::string("NodeHandler"));
  EXPECT_TRUE(n->getImageInstance().getColourList());
  EXPECT_EQ(n->getImageInstance().getCorrector(), nullptr);
  EXPECT_EQ(n->getImageInstance().getTexture()->getProjectionPopup().popCount(), 6);
  // Destroyed: every host output and input goes with it.
  nodes.server.destroy(n);
  EXPECT_TRUE(graph().liveOutputs(id).empty());
  EXPECT_TRUE(graph().inputs(id).empty());
}

TEST_F(ImageNode, RefusedWithoutTheCoreOrWithAnotherVersion) {
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    zantoCoreFuncs saved = plugintest::CountingCore::table();
    if (variant == 0)
      host.withhold(ZANTOCORE_GLOBAL);
    else
      plugintest::CountingCore::table().zc_version = [] { return 0x101; };
    {
      Nodes<Node> nodes;
      const char* error = nullptr;
      EXPECT_EQ(nodes.make(&error), nullptr);
      EXPECT_STREQ(error, "Incompatible version of zantoMap installed, Version 1.6a expected");
      EXPECT_TRUE(graph().liveOutputs().empty());
      EXPECT_TRUE(graph().inputs().empty());
    }
    host.withhold(ZANTOCORE_GLOBAL, false);
    plugintest::CountingCore::table() = saved;
  }
  // The image node has no host check.
  version(8, 5);
  Nodes<Node> nodes;
  EXPECT_NE(nodes.make(), nullptr);
}

TEST_F(ImageNode, NoImageWritesNothing) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  n->NewTime(0, 0.0);
  for (int o = 0; o < Node::kOutputs; ++o) EXPECT_EQ(eval(nodes, n, n->outputID(o), spot(0.5, 0.5)).writes, 0) << o;
}

TEST_F(ImageNode, ColourRgbAlphaBlendAndInvert) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  pick(*n, rgb("c.exr", 0.75f, 0.25f, 0.5f));
  n->getBackground()->SetValue(hkit::Vector3<double>(0.1, 0.2, 0.3));
  n->NewTime(0, 0.0);
  auto value = [&](int o) { return eval(nodes, n, n->outputID(o), spot(0.3, 0.6)); };
  auto near3 = [](const simhost::NodeServices::ValueSlot& s, double r, double g, double b) {
    EXPECT_EQ(s.writes, 1);
    EXPECT_NEAR(s.values[0], r, 1e-6);
    EXPECT_NEAR(s.values[1], g, 1e-6);
    EXPECT_NEAR(s.values[2], b, 1e-6);
  };
  near3(value(Node::RGB), 0.75, 0.25, 0.5);
  EXPECT_NEAR(value(Node::Alpha).values[0], 1.0, 1e-6);
  near3(value(Node::Colour), 0.75, 0.25, 0.5);  // Normal, opacity 1, coverage 1

  // Opacity from its input: the blend's alpha is opacity x alpha x coverage.
  const HostNodeID id = nodes.nodeOf(n);
  graph().connect(graph().findInput(id, "Opacity"), {0.5, 0, 0});
  near3(value(Node::Colour), 0.425, 0.225, 0.4);
  graph().disconnect(graph().findInput(id, "Opacity"));

  // A mode the blend does not know is evaluated as Normal and kept as set; a connected
  // mode drives the samples and leaves the setting alone.
  EXPECT_EQ(setInt(*n, ZC_BLENDING, 99), 1);
  near3(value(Node::Colour), 0.75, 0.25, 0.5);
  EXPECT_EQ(getInt(*n, ZC_BLENDING), 99);
  graph().connect(graph().findInput(id, "Blending"), {1, 0, 0});  // Additive
  near3(value(Node::Colour), 0.85, 0.45, 0.8);
  EXPECT_EQ(n->getBlendMode(), 99);
  graph().connect(graph().findInput(id, "Blending"), {-3, 0, 0});
  near3(value(Node::Colour), 0.75, 0.25, 0.5);
  graph().disconnect(graph().findInput(id, "Blending"));

  // Invert: RGB and alpha flip; the blend still uses the sample's own alpha.
  n->getImageInstance().setInvert(true);
  near3(value(Node::RGB), 0.25, 0.75, 0.5);
  EXPECT_NEAR(value(Node::Alpha).values[0], 0.0, 1e-6);
  near3(value(Node::Colour), 0.25, 0.75, 0.5);
  // The "Invert" input overrides the setting.
  graph().connect(graph().findInput(id, "Invert"), {0, 0, 0});
  near3(value(Node::RGB), 0.75, 0.25, 0.5);
  // A background from its input.
  graph().connect(graph().findInput(id, "BG Colour"), {1, 1, 1});
  graph().connect(graph().findInput(id, "Opacity"), {0, 0, 0});
  near3(value(Node::Colour), 1, 1, 1);
  // An output id that is none of the node's gets nothing.
  int other = 0;
  EXPECT_EQ(eval(nodes, n, reinterpret_cast<HostOutputID>(&other), spot(0.3, 0.6)).writes, 0);
}

TEST_F(ImageNode, AMissWritesOnlyTheBackgroundColour) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  pick(*n, rgb("c.exr", 0.75f, 0.25f, 0.5f));
  n->getImageInstance().getTexture()->setTiling(CI_Reset, CI_Reset);
  n->getBackground()->SetValue(hkit::Vector3<double>(0.1, 0.2, 0.3));
  n->NewTime(0, 0.0);
  for (int o = 0; o < Node::kOutputs; ++o) {
    const auto s = eval(nodes, n, n->outputID(o), spot(1.7, 0.5));  // right of the image
    EXPECT_EQ(s.writes, o == Node::Colour ? 1 : 0) << o;
    if (o == Node::Colour) {
      EXPECT_DOUBLE_EQ(s.values[0], 0.1);
      EXPECT_DOUBLE_EQ(s.values[2], 0.3);
    }
  }
}

TEST_F(ImageNode, BumpFollowsTheGradientAmplitudeAndInvert) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  // Flat image: no bump, and the normal is the surface's own.
  pick(*n, rgb("flat.exr", 0.5f, 0.5f, 0.5f));
  n->NewTime(0, 0.0);
  const auto flat = eval(nodes, n, n->outputID(Node::Bump), spot(0.5, 0.5));
  EXPECT_EQ(flat.writes, 1);
  EXPECT_EQ(flat.values[0], 0.0);
  EXPECT_EQ(flat.values[1], 0.0);
  EXPECT_EQ(flat.values[2], 0.0);
  const auto normal = eval(nodes, n, n->outputID(Node::Normal), spot(0.5, 0.5, {0, 2, 0}));
  EXPECT_DOUBLE_EQ(normal.values[1], 1.0);

  // A ramp along u bumps along the U tangent (0, 0, 1) of the X plane.
  Nodes<Node> more;
  Node* r = more.make();
  pick(*r, picture("ramp.exr", {"R", "G", "B"}, [](const std::string&, int x, int) { return x / 32.0f; }));
  r->NewTime(0, 0.0);
  const auto up = eval(more, r, r->outputID(Node::Bump), spot(0.5, 0.5));
  ASSERT_EQ(up.writes, 1);
  EXPECT_GT(up.values[2], 0.0);
  r->getBumpAmplitude()->SetValue(2.0);
  r->NewTime(1, 0.0);
  const auto twice = eval(more, r, r->outputID(Node::Bump), spot(0.5, 0.5));
  EXPECT_NEAR(twice.values[2], 2 * up.values[2], 1e-12);
  r->getImageInstance().setInvert(true);
  const auto down = eval(more, r, r->outputID(Node::Bump), spot(0.5, 0.5));
  EXPECT_NEAR(down.values[2], -twice.values[2], 1e-12);
  // The normal is N - b, normalised.
  const auto bent = eval(more, r, r->outputID(Node::Normal), spot(0.5, 0.5));
  const double len = std::sqrt(1 + down.values[2] * down.values[2]);
  EXPECT_NEAR(bent.values[0], 1 / len, 1e-12);
  EXPECT_NEAR(bent.values[2], -down.values[2] / len, 1e-12);
}

TEST(NodeNormal, BentByTheBumpOrTheSurfacesOwnWhenNothingIsLeft) {
  const double nan = std::nan("");
  const struct {
    std::array<double, 3> N, b, expected;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}},   {{0, 0, 2}, {0, 0, 0}, {0, 0, 1}}, {{3, 0, 0}, {0, 0, 4}, {0.6, 0, -0.8}},
      {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}},  // the bump cancels the normal: N as it is
      {{0, 1, 0}, {nan, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    double out[3] = {9, 9, 9};
    zantoNodes::bentNormal(c.N.data(), {c.b[0], c.b[1], c.b[2]}, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expected[static_cast<std::size_t>(i)], 1e-12) << i;
  }
}

TEST_F(ImageNode, SpotSizeFromTheRayQualityPreviewFPrimeAndObjectScale) {
  LWItemID camera = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setResolution(camera, 640, 480);
  scene().setZoomFactor(camera, 1 / std::tan(0.25));
  scene().setPosition(camera, {0, 0, -3});
  LWItemID ball = scene().addObject("Ball", "Ball.lwo", "Ball");
  scene().setScaling(ball, {4, 4, 4});
  Nodes<Node> nodes;
  Node* n = nodes.make();
  pick(*n, rgb("c.exr", 0.5f, 0.5f, 0.5f));
  core->zc_set_proxy_status(true);
  n->NewTime(0, 0.0);
  const double F = n->getPixelAngle();
  ASSERT_GT(F, 0.0);
  using zantoNodes::spotSize;
  LWNodalAccess a = spot(0.5, 0.5);
  a.rayLength = 2.0;
  a.sourceID = camera;
  a.raySource[0] = 4, a.raySource[1] = 0, a.raySource[2] = 0;  // 5 from the camera
  // Preview (no render yet) with "Low Res Preview" on: x8 for this node, x25 for others.
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 8.0, 1.0), 8 * 2 * F);
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 25.0, 1.0), 25 * 2 * F);
  n->Init(1);
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 8.0, 1.0), 2 * F);  // camera ray: the ray length alone
  a.sourceID = ball;                                        // reflected
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 8.0, 1.0), 0.5 * F * (5 + 2));
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 0.5, 8.0, 1.0), F * (5 + 2));
  // A quality of 0, below 0 or no number uses the least quality.
  for (double q : {0.0, -1.0, std::nan(""), HUGE_VAL})
    EXPECT_DOUBLE_EQ(spotSize(*n, a, q, 8.0, 1.0), 0.5 * F * 7 / zantoMapPlugin::kMinimumQuality) << q;
  // FPrime's marker spot multiplies by the node's factor; the object's scale divides.
  a.spotSize = 1e-08;
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 8.0, 25.0), 25 * 0.5 * F * 7);
  a.spotSize = 0.001;
  a.objectID = ball;
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 8.0, 25.0), 0.25 * 0.5 * F * 7);
  n->Cleanup();
  // The node's FPrime factor follows the switch at new time.
  core->zc_set_FPrime_status(true);
  n->NewTime(1, 0.0);
  EXPECT_EQ(n->getFPrimeFactor(), 25.0);
  core->zc_set_FPrime_status(false);
  n->NewTime(2, 0.0);
  EXPECT_EQ(n->getFPrimeFactor(), 1.0);
  // Modeler: the low-resolution multiplier applies whatever the render mode.
  hostKind(simhost::Host::kModeler);
  n->Init(1);
  EXPECT_DOUBLE_EQ(spotSize(*n, a, 1.0, 8.0, 1.0), 8 * 0.5 * F * 7);
  n->Cleanup();
}

TEST_F(ImageNode, ConnectedInputsGhostTheirControls) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  pick(*n, rgb("c.exr", 0.5f, 0.5f, 0.5f));
  LWXPanelID panel = nodes.open(n);
  ASSERT_NE(panel, nullptr);
  simhost::XPanels::Panel& p = *panels().find(panel);
  const HostNodeID id = nodes.nodeOf(n);
  const struct {
    const char* input;
    unsigned int control;
  } mirrors[] = {{"U Offset", ZC_U_OFFSET},      {"Quality", ZC_TEXTURE_QUALITY}, {"Scale", ZC_SIZE},
                 {"BG Colour", ZC_BG_COLOUR},    {"Blending", ZC_BLENDING},       {"Opacity", ZC_STRENGTH},
                 {"BumpAmp", ZC_BUMP_AMPLITUDE}, {"Invert", ZC_INVERT_CHANNEL}};
  for (const auto& m : mirrors) {
    SCOPED_TRACE(m.input);
    EXPECT_NE(n->DataGet(m.control), nullptr);
    const int refreshes = p.refreshes;
    graph().connect(graph().findInput(id, m.input), {1, 1, 1});
    EXPECT_EQ(n->DataGet(m.control), nullptr);
    EXPECT_GT(p.refreshes, refreshes);  // the open panel follows
    graph().disconnect(graph().findInput(id, m.input));
    EXPECT_NE(n->DataGet(m.control), nullptr);
  }
  // The edge inputs are read by nothing: on an image whose red follows u and green v,
  // any change of the placement would show.
  Nodes<Node> ramps;
  Node* r = ramps.make();
  pick(*r, picture("uv.exr", {"R", "G", "B"}, [](const std::string& c, int x, int y) {
    return c == "R" ? x / 32.0f : c == "G" ? y / 32.0f : 0.0f;
  }));
  r->NewTime(0, 0.0);
  const auto before = eval(ramps, r, r->outputID(Node::RGB), spot(0.3, 0.3));
  ASSERT_EQ(before.writes, 1);
  for (const char* edge : {"LeftEdge", "Width", "TopEdge", "Height"})
    graph().connect(graph().findInput(ramps.nodeOf(r), edge), {0.9, 0, 0});
  const auto after = eval(ramps, r, r->outputID(Node::RGB), spot(0.3, 0.3));
  EXPECT_EQ(after.values[0], before.values[0]);
  EXPECT_EQ(after.values[1], before.values[1]);
  // The same connection on "U Offset" does move the sample.
  graph().connect(graph().findInput(ramps.nodeOf(r), "U Offset"), {0.1, 0, 0});
  EXPECT_NE(eval(ramps, r, r->outputID(Node::RGB), spot(0.3, 0.3)).values[0], before.values[0]);
}

TEST_F(ImageNode, AutomaticSizingSetsScaleAndPositionAndRefreshes) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  LWXPanelID panel = nodes.open(n);
  simhost::XPanels::Panel& p = *panels().find(panel);
  graph().setAutoSize(nodes.nodeOf(n), {2, 3, 4}, {0.5, -1, 7});
  const int refreshes = p.refreshes;
  p.press(ZC_AUTOMATIC_SIZING);
  Texture* t = n->getImageInstance().getTexture();
  EXPECT_EQ(static_cast<hkit::Vector3<double>&>(t->getSize()), hkit::Vector3<double>(2, 3, 4));
  EXPECT_EQ(static_cast<hkit::Vector3<double>&>(t->getPosition()), hkit::Vector3<double>(0.5, -1, 7));
  EXPECT_GT(p.refreshes, refreshes);
  const auto updates = commands().updates();
  EXPECT_NE(
      std::find(updates.begin(), updates.end(), std::make_pair(std::string("NodeHandler"), static_cast<void*>(n))),
      updates.end());
}

TEST_F(ImageNode, SavedBlocksRoundTripInAnyOrder) {
  const std::string a = rgb("c.exr", 0.5f, 0.5f, 0.5f);
  Nodes<Node> nodes;
  Node* n = nodes.make();
  pick(*n, a);
  setInt(*n, ZC_BLENDING, 42);  // kept as stored
  n->getImageInstance().setInvert(true);
  n->getImageInstance().getStrength()->SetValue(0.3);
  n->getBumpAmplitude()->SetValue(0.7);
  n->getBackground()->SetValue(hkit::Vector3<double>(0.1, 0.2, 0.3));
  const auto bytes = saved(*n);
  EXPECT_EQ(topIds(bytes), (std::vector<std::string>{"VERS", "ZANM", "OPAC", "INVT", "BLDM", "BAMP", "BCOL"}));

  auto check = [&](Node& m) {
    m.NewTime(0, 0.0);
    EXPECT_EQ(m.getImageInstance().getImage(), n->getImageInstance().getImage());
    EXPECT_EQ(m.getBlendMode(), 42);
    EXPECT_TRUE(m.getImageInstance().getInvert());
    EXPECT_DOUBLE_EQ(m.getImageInstance().getStrength()->x, 0.3);
    EXPECT_DOUBLE_EQ(m.getBumpAmplitude()->x, 0.7);
    EXPECT_DOUBLE_EQ(m.getBackground()->z, 0.3);
  };
  Node* m = nodes.make();
  load(*m, bytes);
  check(*m);

  // The same blocks reversed, with a block of another kind after each.
  Node* q = nodes.make();
  load(*q, reversedWithExtras(bytes));
  check(*q);
}

TEST_F(ImageNode, CopiedSettingsAndAReferenceOfItsOwn) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  pick(*n, rgb("c.exr", 0.5f, 0.5f, 0.5f));
  setInt(*n, ZC_BLENDING, 3);
  n->getBumpAmplitude()->SetValue(0.4);
  Node* m = nodes.make();
  EXPECT_EQ(nodes.server.copy(m, n), nullptr);
  zantoCoreImage* image = n->getImageInstance().getImage();
  EXPECT_EQ(m->getImageInstance().getImage(), image);
  EXPECT_EQ(held(image), 2);
  EXPECT_EQ(m->getBlendMode(), 3);
  m->NewTime(0, 0.0);
  EXPECT_DOUBLE_EQ(m->getBumpAmplitude()->x, 0.4);
  EXPECT_EQ(nodes.server.copy(m, m), nullptr);
  EXPECT_EQ(held(image), 2);
}

TEST_F(ImageNode, ManyThreadsWithAConnectedScaleEachGetTheirOwnSize) {
  Nodes<Node> nodes;
  Node* n = nodes.make();
  // A ramp along u: the sampled red tells which size the sample was placed with.
  pick(*n, picture(
               "ramp.exr", {"R", "G", "B"}, [](const std::string&, int x, int) { return x / 64.0f; }, 64));
  n->NewTime(0, 0.0);
  const HostNodeID id = nodes.nodeOf(n);
  // The upstream node: a size that depends on the sample (its world x).
  graph().connect(graph().findInput(id, "Scale"), [](const LWNodalAccess* a) {
    const double s = 1.0 + a->worldPos[0];
    return std::array<double, 3>{s, s, s};
  });
  std::vector<LWNodalAccess> samples;
  for (int i = 0; i < 256; ++i) {
    LWNodalAccess a = spot(0.75, 0.5);
    a.worldPos[0] = (i % 4) * 0.5;  // sizes 1, 1.5, 2, 2.5
    samples.push_back(a);
  }
  const auto slots = nodes.server.render(n, samples, n->outputID(Node::RGB), 8);
  std::set<double> seen;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const double size = 1.0 + samples[i].worldPos[0];
    const double u = 0.25 / size + 0.5;
    ASSERT_EQ(slots[i].writes, 1);
    EXPECT_NEAR(slots[i].values[0], u, 0.02) << i;
    seen.insert(slots[i].values[0]);
  }
  EXPECT_EQ(seen.size(), 4u);
  // Nothing of the node's placement changed.
  const Texture* t = n->getImageInstance().getTexture();
  EXPECT_EQ(static_cast<const hkit::Vector3<double>&>(t->getSize()), hkit::Vector3<double>(1, 1, 1));
  EXPECT_EQ(t->getProjection()->size, hkit::Vector3<double>(1, 1, 1));
}

TEST_F(ImageNode, NoNodeLooksUpAGlobalWhileItEvaluates) {
  // Render threads sample at once: a global handle made per sample would look the global
  // up under the handles' lock every time.
  const std::string path = picture("ramp.exr", {"R", "G", "B", "A"}, [](const std::string&, int x, int) {
    return x / 32.0f;
  });
  Nodes<Node> images;
  Nodes<zantoMapNodeEx> extended;
  Nodes<zantoMapNodeNMap> normals;
  Node* image = images.make();
  zantoMapNodeEx* ex = extended.make();
  zantoMapNodeNMap* nmap = normals.make();
  pick(*image, path);
  pick(*ex, path);
  pick(*nmap, path);
  image->NewTime(0, 0.0);
  ex->NewTime(0, 0.0);
  nmap->NewTime(0, 0.0);
  const std::size_t before = host.lookupLog().size();
  int written = 0;
  for (int o = 0; o < Node::kOutputs; ++o) written += eval(images, image, image->outputID(o), spot(0.3, 0.6)).writes;
  for (const auto& o : graph().liveOutputs(extended.nodeOf(ex))) written += eval(extended, ex, o.id, spot(0.3, 0.6)).writes;
  written += eval(normals, nmap, nmap->outputID(), spot(0.3, 0.6)).writes;
  EXPECT_EQ(written, Node::kOutputs + 4 + 1);
  EXPECT_EQ(host.lookupLog().size(), before);
}

TEST_F(ImageNode, EachNodePanelShowsItsOwnControls) {
  // The image node: the blending group, no toggles and no normal-map controls; the
  // extended node: the toggles and the Channel popup, no blending group; the normal-map
  // node: its group, neither toggles nor Channel. None has "Copy Settings...".
  const unsigned int blending[] = {ZC_NODE_BLENDING_GROUP, ZC_BG_COLOUR, ZC_BLENDING, ZC_INVERT_CHANNEL, ZC_STRENGTH,
                                   ZC_BUMP_AMPLITUDE};
  const unsigned int toggles[] = {ZC_SHOW_OUTPUT, ZC_SHOW_NORMAL, ZC_SHOW_BUMP};
  const unsigned int normalMap[] = {ZC_NORMAL_MAP_TYPE, ZC_INVERT_X, ZC_NORMAL_X, ZC_NORMAL_ORIGIN, ZC_NORMAL_SCALE};
  auto expect = [](simhost::XPanels::Panel& p, const auto& ids, bool shown) {
    for (unsigned int id : ids) EXPECT_EQ(p.exists(id), shown) << std::hex << id;
  };
  auto common = [](simhost::XPanels::Panel& p) {
    EXPECT_FALSE(p.exists(ZC_COPY_SETTINGS));
    EXPECT_EQ(p.label(ZC_PROJECTION), "Mapping");
    EXPECT_EQ(p.popupRows(ZC_PROJECTION),
              (std::vector<std::string>{"Planar", "Cylindrical", "Spherical", "Cubic", "Front", "UV"}));
  };
  {
    Nodes<Node> nodes;
    simhost::XPanels::Panel& p = *panels().find(nodes.open(nodes.make()));
    common(p);
    expect(p, blending, true);
    expect(p, toggles, false);
    expect(p, normalMap, false);
    EXPECT_EQ(p.label(ZC_STRENGTH), "Opacity");
    const auto modes = p.popupRows(ZC_BLENDING);
    ASSERT_EQ(modes.size(), 14u);
    EXPECT_EQ(modes[9], "Color Dodge");
    EXPECT_EQ(modes[13], "Blue");
  }
  {
    Nodes<zantoMapNodeEx> nodes;
    simhost::XPanels::Panel& p = *panels().find(nodes.open(nodes.make()));
    common(p);
    expect(p, blending, false);
    expect(p, toggles, true);
    expect(p, normalMap, false);
    EXPECT_TRUE(p.exists(ZC_CHANNEL));
  }
  {
    Nodes<zantoMapNodeNMap> nodes;
    simhost::XPanels::Panel& p = *panels().find(nodes.open(nodes.make()));
    common(p);
    expect(p, blending, false);
    expect(p, toggles, false);
    expect(p, normalMap, true);
    EXPECT_FALSE(p.exists(ZC_CHANNEL));
  }
}

}  // namespace
