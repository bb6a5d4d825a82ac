// The extended node and its output records: outputs made from the image's groups and
// switched by the panel's toggles, kept across image changes and replacements by name,
// saved and loaded, copied, and evaluated; the host version checks of the extended and
// normal-map nodes.
#include <gtest/gtest.h>

#include <cmath>

#include "NodeFixture.h"
#include "nodes/NodeOutput.h"
#include "nodes/zantoMapNode.h"
#include "nodes/zantoMapNodeEx.h"
#include "nodes/zantoMapNodeNMap.h"

namespace {

using nodetest::Nodes;
using Ex = zantoMapNodeEx;

class ExtendedNode : public nodetest::NodeTest {
 protected:
  // Outputs of the node as the host lists them: name and connection type.
  std::vector<std::pair<std::string, int>> shown(HostNodeID node) {
    std::vector<std::pair<std::string, int>> list;
    for (const auto& o : graph().liveOutputs(node)) list.emplace_back(o.name, o.type);
    return list;
  }
  std::string rgba(const std::string& name, float a = 0.25f) {
    return picture(name, {"R", "G", "B", "A"}, [=](const std::string& c, int, int) {
      return c == "A" ? a : c == "R" ? 0.75f : 0.5f;
    });
  }
  static int toggle(Ex& n, unsigned int id) { return getInt(n, id); }
};

TEST_F(ExtendedNode, HostVersionChecksComeBeforeTheCoreCheck) {
  auto refusedWith = [&](auto& nodes, const char* text, bool withCore) {
    if (!withCore) host.withhold(ZANTOCORE_GLOBAL);
    const char* error = nullptr;
    auto* n = nodes.make(&error);
    host.withhold(ZANTOCORE_GLOBAL, false);
    if (!text) {
      EXPECT_NE(n, nullptr);
      return;
    }
    EXPECT_EQ(n, nullptr);
    EXPECT_STREQ(error, text);
  };
  const char* ex = Ex::kHostRefusal;
  const char* nmap = zantoMapNodeNMap::kHostRefusal;
  const char* core = "Incompatible version of zantoMap installed, Version 1.6a expected";
  EXPECT_STREQ(ex, "The zantoMap Extended node requires at least LightWave 9.3.");
  EXPECT_STREQ(nmap, "The zantoMap Normal Mapper node requires at least LightWave 9.3.");
  const struct {
    int major, minor;
    bool accepted;
  } versions[] = {{8, 5, false}, {9, 2, false}, {9, 3, true}, {10, 0, true}};
  for (const auto& v : versions) {
    SCOPED_TRACE(testing::Message() << v.major << "." << v.minor);
    version(v.major, v.minor);
    Nodes<Ex> exNodes;
    Nodes<zantoMapNodeNMap> nmapNodes;
    refusedWith(exNodes, v.accepted ? nullptr : ex, true);
    refusedWith(nmapNodes, v.accepted ? nullptr : nmap, true);
    // Without the core: the host text first, the version text on a host new enough.
    refusedWith(exNodes, v.accepted ? core : ex, false);
    refusedWith(nmapNodes, v.accepted ? core : nmap, false);
  }
}

TEST_F(ExtendedNode, PickingAnImageMakesTheDefaultOutputsInOrder) {
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  const HostNodeID id = nodes.nodeOf(n);
  // Created: only the thirteen common inputs, no outputs.
  EXPECT_EQ(graph().inputs(id).size(), 13u);
  EXPECT_TRUE(graph().liveOutputs(id).empty());
  EXPECT_EQ(n->DataGet(ZC_SHOW_OUTPUT), nullptr);

  // Layer 0 with R, G, B and A; a second layer "Dirt" with R, G and B.
  pick(*n, picture("two.exr", {"R", "G", "B", "A", "Dirt.R", "Dirt.G", "Dirt.B"},
                   [](const std::string&, int, int) { return 0.5f; }));
  EXPECT_EQ(shown(id), (std::vector<std::pair<std::string, int>>{
                           {"Colour", 1}, {"Colour(Normal)", 3}, {"Colour(Bump)", 3}, {"A", 2}}));
  ASSERT_EQ(n->getChannels().size(), 2u);
  ASSERT_EQ(n->getChannels()[1].size(), 1u);
  EXPECT_EQ(n->getChannels()[1][0]->GetName(), "Dirt.Colour");
  EXPECT_EQ(n->getOutputTable().size(), 4u);

  // The toggles show the popups' group; a group outside the table answers null.
  EXPECT_EQ(toggle(*n, ZC_SHOW_OUTPUT), 1);
  EXPECT_EQ(toggle(*n, ZC_SHOW_NORMAL), 1);
  EXPECT_EQ(toggle(*n, ZC_SHOW_BUMP), 1);
  setInt(*n, ZC_CHANNEL, 1);  // "A"
  EXPECT_EQ(toggle(*n, ZC_SHOW_OUTPUT), 1);
  EXPECT_EQ(toggle(*n, ZC_SHOW_BUMP), 0);
  setInt(*n, ZC_CHANNEL, 2);
  EXPECT_EQ(n->DataGet(ZC_SHOW_OUTPUT), nullptr);
  // "Show Output" for the second layer's group.
  setInt(*n, ZC_LAYER, 1);
  EXPECT_EQ(shown(id).size(), 4u);  // a popup change alone changes no output
  EXPECT_EQ(toggle(*n, ZC_SHOW_OUTPUT), 0);
  EXPECT_EQ(setInt(*n, ZC_SHOW_OUTPUT, 1), 3);
  EXPECT_EQ(shown(id).back(), std::make_pair(std::string("Dirt.Colour"), 1));
  EXPECT_EQ(n->getOutputTable().size(), 5u);

  // "(none)": every output goes.
  setInt(*n, ZC_IMAGE, 0);
  EXPECT_TRUE(graph().liveOutputs(id).empty());
  EXPECT_TRUE(n->getOutputTable().empty());
  EXPECT_EQ(n->DataGet(ZC_SHOW_BUMP), nullptr);
}

TEST_F(ExtendedNode, SwitchingAnOutputOffAndOnMakesANewHostOutput) {
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  const HostNodeID id = nodes.nodeOf(n);
  pick(*n, rgba("a.exr"));
  const HostOutputID bump = graph().findOutput(id, "Colour(Bump)");
  const long order = graph().liveOutputs(id)[2].order;
  const int destroyed = graph().destroyed();
  EXPECT_EQ(setInt(*n, ZC_SHOW_BUMP, 0), 3);
  EXPECT_EQ(graph().findOutput(id, "Colour(Bump)"), nullptr);
  EXPECT_EQ(graph().destroyed(), destroyed + 1);
  EXPECT_EQ(n->getOutputTable().count(bump), 0u);
  setInt(*n, ZC_SHOW_BUMP, 0);  // off again: nothing
  EXPECT_EQ(graph().destroyed(), destroyed + 1);
  EXPECT_EQ(setInt(*n, ZC_SHOW_BUMP, 1), 3);
  setInt(*n, ZC_SHOW_BUMP, 1);  // on again: the same output
  const auto outputs = graph().liveOutputs(id);
  ASSERT_EQ(outputs.size(), 4u);
  EXPECT_EQ(outputs.back().name, "Colour(Bump)");
  EXPECT_GT(outputs.back().order, order);
  EXPECT_EQ(n->getOutputTable().count(outputs.back().id), 1u);
}

TEST_F(ExtendedNode, RecordsEnableAdoptAndLookUp) {
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  void* host = static_cast<void*>(nodes.nodeOf(n));
  hkit::Reference<ChannelOutput> a = new ChannelOutput("A", nullptr, 1, host);
  void* first = a->Enable(OutputBump, true);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(a->Enable(OutputBump, true), first);
  EXPECT_EQ(graph().liveOutputs(nodes.nodeOf(n)).size(), 1u);
  EXPECT_EQ(a->Enable(OutputNormal, false), nullptr);
  EXPECT_EQ(graph().outputType(static_cast<HostOutputID>(a->Enable(OutputValue, true))), hostapi::kScalarConnection);
  hkit::Reference<ChannelOutput> other = new ChannelOutput("A", nullptr, 1, host);
  hkit::Reference<ChannelOutput> b = new ChannelOutput("B", nullptr, 3, host);
  const hkit::Reference<NodeOutput> made = a->output(OutputBump);
  EXPECT_FALSE(other->assignOutput(made, OutputValue));
  EXPECT_FALSE(other->assignOutput(made, OutputNormal));
  EXPECT_FALSE(b->assignOutput(made, OutputBump));
  EXPECT_TRUE(other->assignOutput(made, OutputBump));
  EXPECT_EQ(made->getChannel(), other.get());

  NodeChannelList list;
  list.resize(2);
  list[0].push_back(a);
  list[1].resize(1);
  hkit::Reference<ChannelOutput> found = b;
  for (auto [l, c] : {std::pair{-1, 0}, {0, 1}, {2, 0}, {0, -1}}) {
    EXPECT_FALSE(list.GetChannelOutput(l, c, found));
    EXPECT_EQ(found, b);
  }
  EXPECT_FALSE(list.GetChannelOutput(1, 0, found));  // an empty entry
  EXPECT_FALSE(found);
  EXPECT_TRUE(list.GetChannelOutput(0, 0, found));
  EXPECT_EQ(found, a);
}

TEST_F(ExtendedNode, ReplacingTheImageKeepsTheOutputsWhoseNamesSurvive) {
  const std::string a = rgba("a.exr", 0.25f);
  const std::string same = rgba("same.exr", 0.75f);
  const std::string noAlpha = rgb("rgb.exr", 0.5f, 0.5f, 0.5f);
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  const HostNodeID id = nodes.nodeOf(n);
  pick(*n, a);
  n->NewTime(0, 0.0);
  const auto before = graph().liveOutputs(id);
  zantoCoreImage* image = n->getImageInstance().getImage();
  const HostOutputID alpha = graph().findOutput(id, "A");

  // The same handle reopened from another file (the browser's replace): the groups are
  // new, every output stays, and samples read the new source.
  ASSERT_EQ(core->zc_replaceImage(image, same.c_str()), 1);
  const auto after = graph().liveOutputs(id);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].id, before[i].id);
  EXPECT_EQ(n->getChannels()[0][1]->getGroup(), core->zc_getChannelGroup(image, 0, 1, true));
  n->NewTime(1, 0.0);
  EXPECT_NEAR(eval(nodes, n, alpha, spot(0.5, 0.5)).values[0], 0.75, 1e-6);

  // Replaced by a file without "A": that output goes, the others stay.
  ASSERT_EQ(core->zc_replaceImage(image, noAlpha.c_str()), 1);
  EXPECT_EQ(graph().findOutput(id, "A"), nullptr);
  EXPECT_EQ(graph().liveOutputs(id).size(), 3u);
  EXPECT_EQ(graph().findOutput(id, "Colour"), before[0].id);
  EXPECT_EQ(n->getOutputTable().count(alpha), 0u);

  // Another image picked in the panel: the outputs whose names it has stay; groups of
  // layer 0 that adopted nothing get their default output.
  Nodes<Ex> more;
  Ex* m = more.make();
  const HostNodeID mid = more.nodeOf(m);
  pick(*m, noAlpha);
  const HostOutputID colour = graph().findOutput(mid, "Colour");
  pick(*m, a);
  EXPECT_EQ(graph().findOutput(mid, "Colour"), colour);
  EXPECT_NE(graph().findOutput(mid, "A"), nullptr);
}

TEST_F(ExtendedNode, PickingAnotherFileAfterTheOnlyReferenceRebuildsTheOutputs) {
  // The node holds the only reference to its image; the next file must not be taken
  // for the same image even if the core reused the handle's memory.
  const std::string a = rgba("a.exr");
  const std::string z = picture("z.exr", {"Z"}, [](const std::string&, int, int) { return 0.4f; });
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  const HostNodeID id = nodes.nodeOf(n);
  for (int round = 0; round < 4; ++round) {
    pick(*n, round % 2 ? a : z);
    EXPECT_EQ(outputNames(id), round % 2 ? (std::vector<std::string>{"Colour", "Colour(Normal)", "Colour(Bump)", "A"})
                                         : (std::vector<std::string>{"Z", "Z(Normal)", "Z(Bump)"}))
        << round;
    n->NewTime(round, 0.0);
    for (const auto& o : graph().liveOutputs(id)) eval(nodes, n, o.id, spot(0.5, 0.5));
  }
}

TEST_F(ExtendedNode, SavedOutputsComeBackExactly) {
  const std::string a = rgba("a.exr");
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  pick(*n, a);
  // Only the value output of "Colour" and the bump output of "A".
  setInt(*n, ZC_SHOW_NORMAL, 0);
  setInt(*n, ZC_SHOW_BUMP, 0);
  setInt(*n, ZC_CHANNEL, 1);
  setInt(*n, ZC_SHOW_OUTPUT, 0);
  setInt(*n, ZC_SHOW_BUMP, 1);
  const auto bytes = saved(*n);
  EXPECT_EQ(simhost::describeRecords(bytes).find("TYPE{I4 2}"), std::string::npos);
  EXPECT_EQ(topIds(bytes), (std::vector<std::string>{"VERS", "ZANM", "NOUT", "NOUT"}));

  Ex* m = nodes.make();
  load(*m, bytes);
  EXPECT_EQ(outputNames(nodes.nodeOf(m)), (std::vector<std::string>{"Colour", "A(Bump)"}));
  EXPECT_EQ(m->getOutputTable().size(), 2u);
  // In another order with other blocks between: the NOUT blocks then come before ZANM
  // and find no table, so nothing is restored.
  Ex* q = nodes.make();
  load(*q, reversedWithExtras(bytes));
  EXPECT_TRUE(outputNames(nodes.nodeOf(q)).empty());

  // Groups without outputs still write their NOUT, with LAYN and CHAN only.
  setInt(*n, ZC_SHOW_BUMP, 0);
  setInt(*n, ZC_CHANNEL, 0);
  setInt(*n, ZC_SHOW_OUTPUT, 0);
  const std::string text = simhost::describeRecords(saved(*n));
  EXPECT_EQ(text.find("TYPE"), std::string::npos) << text;
  EXPECT_NE(text.find("NOUT[LAYN{I4 0} CHAN{I4 1}]"), std::string::npos) << text;

  // A kind the node does not know, and a group the image does not have, are ignored.
  simhost::BlockWriter w;
  const hkit::SaveState s(w.state());
  s.WriteItem(LWBlockIdent{hostapi::fourCC('Z', 'A', 'N', 'M'), "zantoMapImage"}, n->getImageInstance(), false);
  for (auto [layer, channel, kind] : {std::tuple{0, 0, 7}, {0, 9, 0}, {3, 0, 0}, {0, 1, -1}, {0, 1, 1}}) {
    s.beginBlk(LWBlockIdent{hostapi::fourCC('N', 'O', 'U', 'T'), "ActiveOutput"}, false);
    for (auto [id, v] : {std::pair{hostapi::fourCC('L', 'A', 'Y', 'N'), layer},
                         {hostapi::fourCC('C', 'H', 'A', 'N'), channel},
                         {hostapi::fourCC('T', 'Y', 'P', 'E'), kind}}) {
      s.beginBlk(LWBlockIdent{id, "x"}, true);
      s.writeI4(&v, 1);
      s.endBlk();
    }
    s.endBlk();
  }
  Ex* r = nodes.make();
  load(*r, w.bytes());
  EXPECT_EQ(outputNames(nodes.nodeOf(r)), (std::vector<std::string>{"A(Bump)"}));
}

TEST_F(ExtendedNode, ACopyShowsTheSourcesImageAndExactlyItsOutputs) {
  Nodes<Ex> nodes;
  Ex* source = nodes.make();
  pick(*source, rgba("a.exr"));
  setInt(*source, ZC_SHOW_NORMAL, 0);
  setInt(*source, ZC_CHANNEL, 1);
  setInt(*source, ZC_SHOW_BUMP, 1);
  Ex* target = nodes.make();
  pick(*target, picture("b.exr", {"R", "G", "B", "Z"}, [](const std::string&, int, int) { return 0.1f; }));
  const HostOutputID kept = graph().findOutput(nodes.nodeOf(target), "Colour");
  EXPECT_EQ(nodes.server.copy(target, source), nullptr);
  EXPECT_EQ(target->getImageInstance().getImage(), source->getImageInstance().getImage());
  EXPECT_EQ(outputNames(nodes.nodeOf(target)), (std::vector<std::string>{"Colour", "Colour(Bump)", "A", "A(Bump)"}));
  EXPECT_EQ(graph().findOutput(nodes.nodeOf(target), "Colour"), kept);  // its own, reused
  EXPECT_EQ(target->getOutputTable().size(), 4u);
}

TEST_F(ExtendedNode, OutputValues) {
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  const HostNodeID id = nodes.nodeOf(n);
  pick(*n, rgba("a.exr", 0.25f));
  n->NewTime(0, 0.0);
  const auto colour = eval(nodes, n, graph().findOutput(id, "Colour"), spot(0.5, 0.5));
  EXPECT_NEAR(colour.values[0], 0.75, 1e-6);
  EXPECT_NEAR(colour.values[2], 0.5, 1e-6);
  const auto alpha = eval(nodes, n, graph().findOutput(id, "A"), spot(0.5, 0.5));
  EXPECT_EQ(alpha.writes, 1);
  EXPECT_NEAR(alpha.values[0], 0.25, 1e-6);
  // A flat image: no bump, and the normal is the spot's own, normalised.
  const auto bump = eval(nodes, n, graph().findOutput(id, "Colour(Bump)"), spot(0.5, 0.5));
  EXPECT_EQ(bump.writes, 1);
  EXPECT_EQ(bump.values[0] * bump.values[0] + bump.values[1] * bump.values[1] + bump.values[2] * bump.values[2], 0.0);
  const auto normal = eval(nodes, n, graph().findOutput(id, "Colour(Normal)"), spot(0.5, 0.5, {0, 0, 3}));
  EXPECT_DOUBLE_EQ(normal.values[2], 1.0);
  // An id the node does not hold: nothing, and the table is unchanged.
  int other = 0;
  EXPECT_EQ(eval(nodes, n, reinterpret_cast<HostOutputID>(&other), spot(0.5, 0.5)).writes, 0);
  EXPECT_EQ(n->getOutputTable().size(), 4u);
}

TEST_F(ExtendedNode, OutputsTheHostDidNotMakeAreNeitherListedNorDestroyed) {
  Nodes<Ex> nodes;
  Ex* n = nodes.make();
  graph().refuseOutputs(true);
  pick(*n, rgba("a.exr"));
  EXPECT_TRUE(n->getOutputTable().empty());
  EXPECT_EQ(toggle(*n, ZC_SHOW_OUTPUT), 0);  // the record holds it, without a host id
  setInt(*n, ZC_SHOW_OUTPUT, 0);
  graph().refuseOutputs(false);
  // Switched on again, the host makes it now.
  setInt(*n, ZC_SHOW_OUTPUT, 1);
  EXPECT_EQ(toggle(*n, ZC_SHOW_OUTPUT), 1);
  EXPECT_EQ(outputNames(nodes.nodeOf(n)), std::vector<std::string>{"Colour"});
  nodes.server.destroy(n);
  EXPECT_EQ(graph().nullDestroys(), 0);
  // The image node likewise, from construction on.
  graph().refuseOutputs(true);
  {
    Nodes<zantoMapNode> images;
    zantoMapNode* m = images.make();
    EXPECT_EQ(m->outputID(zantoMapNode::Colour), nullptr);
    EXPECT_EQ(eval(images, m, nullptr, spot(0.5, 0.5)).writes, 0);
  }
  graph().refuseOutputs(false);
  EXPECT_EQ(graph().nullDestroys(), 0);
}

TEST_F(ExtendedNode, ManyThreadsSampleTheExtendedAndNormalMapNodesAsOneDoes) {
  // Red and alpha follow u: every output's value and bump depend on where the sample lands,
  // and the connected "Scale" moves that per sample.
  const std::string path = picture("ramp.exr", {"R", "G", "B", "A"}, [](const std::string& c, int x, int) {
    return c == "G" || c == "B" ? 0.5f : x / 32.0f;
  });
  Nodes<Ex> extended;
  Nodes<zantoMapNodeNMap> normals;
  Ex* ex = extended.make();
  zantoMapNodeNMap* nmap = normals.make();
  pick(*ex, path);
  pick(*nmap, path);
  ex->NewTime(0, 0.0);
  nmap->NewTime(0, 0.0);
  auto scaleBySample = [](const LWNodalAccess* a) {
    const double s = 1.0 + a->worldPos[0];
    return std::array<double, 3>{s, s, s};
  };
  graph().connect(graph().findInput(extended.nodeOf(ex), "Scale"), scaleBySample);
  graph().connect(graph().findInput(normals.nodeOf(nmap), "Scale"), scaleBySample);
  std::vector<LWNodalAccess> samples;
  for (int i = 0; i < 128; ++i) {
    LWNodalAccess a = spot(0.6 + 0.002 * i, 0.5);
    a.worldPos[0] = (i % 4) * 0.5;
    samples.push_back(a);
  }
  auto check = [&](auto& nodes, auto* n, HostOutputID output) {
    SCOPED_TRACE(graph().outputType(output));
    const auto many = nodes.server.render(n, samples, output, 8);
    ASSERT_EQ(many.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto one = eval(nodes, n, output, samples[i]);
      ASSERT_EQ(many[i].writes, 1) << i;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(many[i].values[k], one.values[k]) << i << " " << k;
    }
  };
  for (const auto& o : graph().liveOutputs(extended.nodeOf(ex))) check(extended, ex, o.id);
  check(normals, nmap, nmap->outputID());
}

TEST_F(ExtendedNode, EachNodeScalesItsPreviewSpotByItsOwnMultiplier) {
  // The extent each node hands the core: with "Low Res Preview" on, a preview (render mode
  // 0) uses 8 times the final render's for the image node and 25 times for the others;
  // only the image node follows FPrime's marker spot.
  static double extent = 0;
  const zantoCoreFuncs saved = plugintest::CountingCore::table();
  plugintest::CountingCore::table().zc_evaluateSpot = [](zantoCoreImage* image, UVPoint point, double extentU,
                                                        double extentV, double blend, ChannelGroup* group,
                                                        float* colour, float& alpha, CI_Tile u, CI_Tile v) {
    extent = extentU;
    return plugintest::CountingCore::real()->zc_evaluateSpot(image, point, extentU, extentV, blend, group, colour,
                                                             alpha, u, v);
  };
  LWItemID camera = scene().addItem(hostapi::kCameraItem, "Camera");
  scene().setResolution(camera, 640, 480);
  core->zc_set_proxy_status(true);
  core->zc_set_FPrime_status(true);
  const std::string path = rgba("a.exr");
  auto ratios = [&](auto& nodes, auto* n, HostOutputID output) {
    LWNodalAccess a = spot(0.5, 0.5);
    a.sourceID = camera;
    auto extentIn = [&](int mode, double hostSpot) {
      n->Init(mode);
      n->NewTime(0, 0.0);
      a.spotSize = hostSpot;
      extent = 0;
      EXPECT_EQ(eval(nodes, n, output, a).writes, 1);
      n->Cleanup();
      return extent;
    };
    const double final = extentIn(1, 0.001);
    EXPECT_GT(final, 0.0);
    return std::pair{extentIn(0, 0.001) / final, extentIn(1, 1e-08) / final};
  };
  Nodes<zantoMapNode> images;
  Nodes<Ex> extended;
  Nodes<zantoMapNodeNMap> normals;
  zantoMapNode* image = images.make();
  Ex* ex = extended.make();
  zantoMapNodeNMap* nmap = normals.make();
  pick(*image, path);
  pick(*ex, path);
  pick(*nmap, path);
  const auto [imagePreview, imageFPrime] = ratios(images, image, image->outputID(zantoMapNode::RGB));
  EXPECT_DOUBLE_EQ(imagePreview, 8.0);
  EXPECT_DOUBLE_EQ(imageFPrime, 25.0);
  const auto [exPreview, exFPrime] = ratios(extended, ex, graph().findOutput(extended.nodeOf(ex), "Colour"));
  EXPECT_DOUBLE_EQ(exPreview, 25.0);
  EXPECT_DOUBLE_EQ(exFPrime, 1.0);
  const auto [nmapPreview, nmapFPrime] = ratios(normals, nmap, nmap->outputID());
  EXPECT_DOUBLE_EQ(nmapPreview, 25.0);
  EXPECT_DOUBLE_EQ(nmapFPrime, 1.0);
  plugintest::CountingCore::table() = saved;
}

}  // namespace
