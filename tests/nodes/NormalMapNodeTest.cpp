// The normal-map node: its defaults, the decoding of the sampled components in tangent
// and object space, channel assignment and flips, the panel values it answers, saved
// blocks and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "NodeFixture.h"
#include "nodes/zantoMapNodeNMap.h"

namespace {

using nodetest::Nodes;
using NMap = zantoMapNodeNMap;

class NormalMapNode : public nodetest::NodeTest {
 protected:
  std::array<double, 3> normal(Nodes<NMap>& nodes, NMap* n, LWNodalAccess a) {
    const auto s = eval(nodes, n, n->outputID(), a);
    EXPECT_EQ(s.writes, 1);
    return {s.values[0], s.values[1], s.values[2]};
  }
  static void expectNear(const std::array<double, 3>& v, double x, double y, double z) {
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
  }
};

TEST_F(NormalMapNode, DefaultsDecodeRedInTangentSpace) {
  Nodes<NMap> nodes;
  NMap* n = nodes.make();
  const HostNodeID id = nodes.nodeOf(n);
  ASSERT_EQ(outputNames(id), std::vector<std::string>{"Normal"});
  EXPECT_EQ(graph().inputs(id).size(), 13u);
  EXPECT_EQ(n->getNormalType(), NMap::TangentSpace);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(n->getChannel(i), 0);
    EXPECT_FALSE(n->getFlip(i));
    EXPECT_EQ(n->getSign(i), 1.0);
  }
  // Before any image or new time: nothing is written.
  EXPECT_EQ(eval(nodes, n, n->outputID(), spot(0.5, 0.5)).writes, 0);
  pick(*n, rgb("n.exr", 0.75f, 0.5f, 0.25f));
  // Evaluated before the first new time the signs are +1 and the defaults apply.
  n->getImageInstance().refreshGroup();
  expectNear(normal(nodes, n, spot(0.5, 0.5, {0, 0, 0})), 0.5 * (0 + 0), 0.5 * (0 - 1), 0.5 * (1 + 0));
  n->NewTime(0, 0.0);
  EXPECT_DOUBLE_EQ(n->getOrigin()->x, 0.5);
  EXPECT_DOUBLE_EQ(n->getScale()->x, 2.0);
  // U tangent (0, 0, 1), V tangent (0, -1, 0), N: 0.5 x (U + V + N).
  expectNear(normal(nodes, n, spot(0.5, 0.5, {1, 0, 0})), 0.5, -0.5, 0.5);
}

TEST_F(NormalMapNode, ChannelsFlipsAndObjectSpace) {
  Nodes<NMap> nodes;
  NMap* n = nodes.make();
  pick(*n, rgb("n.exr", 1.0f, 0.5f, 0.75f));  // decodes to (1, 0, 0.5)
  setInt(*n, ZC_NORMAL_MAP_TYPE, NMap::ObjectSpace);
  for (unsigned int id : {ZC_NORMAL_X, ZC_NORMAL_Y, ZC_NORMAL_Z}) setInt(*n, id, static_cast<int>(id - ZC_NORMAL_X));
  n->NewTime(0, 0.0);
  // Identity: t unchanged.
  expectNear(normal(nodes, n, spot(0.5, 0.5)), 1, 0, 0.5);
  // Rows (0, 1, 0), (-1, 0, 0), (0, 0, 1): t = (1, 0, z) gives (0, 1, z).
  LWNodalAccess a = spot(0.5, 0.5);
  const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  std::copy(rows, rows + 9, a.objectTransform);
  expectNear(normal(nodes, n, a), 0, 1, 0.5);
  // Blue, Green, Red swap x and z.
  setInt(*n, ZC_NORMAL_X, 2);
  setInt(*n, ZC_NORMAL_Z, 0);
  expectNear(normal(nodes, n, spot(0.5, 0.5)), 0.5, 0, 1);
  // A flip takes effect from the next new time on.
  EXPECT_EQ(setInt(*n, ZC_INVERT_X, 1), 1);
  expectNear(normal(nodes, n, spot(0.5, 0.5)), 0.5, 0, 1);
  n->NewTime(1, 0.0);
  expectNear(normal(nodes, n, spot(0.5, 0.5)), -0.5, 0, 1);
  // A stored channel outside the four components reads red.
  setInt(*n, ZC_NORMAL_Y, 7);
  setInt(*n, ZC_NORMAL_X, -2);
  expectNear(normal(nodes, n, spot(0.5, 0.5)), -1, 1, 1);
  EXPECT_EQ(getInt(*n, ZC_NORMAL_Y), 7);
  // A layer without R, G and B samples its first single channel: all three alike.
  Nodes<NMap> depth;
  NMap* d = depth.make();
  pick(*d, picture("z.exr", {"Z"}, [](const std::string&, int, int) { return 0.75f; }));
  setInt(*d, ZC_NORMAL_MAP_TYPE, NMap::ObjectSpace);
  d->NewTime(0, 0.0);
  expectNear(normal(depth, d, spot(0.5, 0.5)), 0.5, 0.5, 0.5);
  // The origin itself decodes to zero in both modes.
  Nodes<NMap> more;
  NMap* m = more.make();
  pick(*m, rgb("half.exr", 0.5f, 0.5f, 0.5f));
  m->NewTime(0, 0.0);
  expectNear(normal(more, m, spot(0.5, 0.5)), 0, 0, 0);
  setInt(*m, ZC_NORMAL_MAP_TYPE, NMap::ObjectSpace);
  expectNear(normal(more, m, spot(0.5, 0.5)), 0, 0, 0);
}

TEST_F(NormalMapNode, PanelValuesOfItsOwnAndTheTogglesItHasNot) {
  Nodes<NMap> nodes;
  NMap* n = nodes.make();
  EXPECT_EQ(getInt(*n, ZC_NORMAL_MAP_TYPE), 1);
  EXPECT_EQ(n->DataGet(ZC_NORMAL_ORIGIN), static_cast<void*>(n->getOrigin()->getID()));
  EXPECT_EQ(n->DataGet(ZC_NORMAL_SCALE), static_cast<void*>(n->getScale()->getID()));
  for (unsigned int id : {ZC_SHOW_OUTPUT, ZC_SHOW_NORMAL, ZC_SHOW_BUMP}) {
    EXPECT_EQ(n->DataGet(id), nullptr);
    EXPECT_EQ(setInt(*n, id, 1), 3);
  }
  EXPECT_EQ(setInt(*n, ZC_INVERT_Z, 5), 1);
  EXPECT_EQ(getInt(*n, ZC_INVERT_Z), 1);
  // The panel offers the string lists and keeps the normal-map group.
  LWXPanelID panel = nodes.open(n);
  simhost::XPanels::Panel& p = *panels().find(panel);
  EXPECT_EQ(p.popupRows(ZC_NORMAL_X), (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_EQ(p.popupRows(ZC_NORMAL_MAP_TYPE), (std::vector<std::string>{"Object Space", "Tangent Space"}));
  EXPECT_TRUE(p.exists(ZC_NORMAL_ORIGIN));
  EXPECT_FALSE(p.exists(ZC_CHANNEL));
  EXPECT_FALSE(p.exists(ZC_SHOW_OUTPUT));
  // Envelope controls hand their parameter, not an integer.
  p.setEnvelope(ZC_SIZE, 2, 3, 4);
  p.setEnvelope(ZC_NORMAL_SCALE, 1.5);
  n->getImageInstance().getTexture()->NewTime(0.0);
  n->NewTime(0, 0.0);
  EXPECT_EQ(static_cast<hkit::Vector3<double>&>(n->getImageInstance().getTexture()->getSize()),
            hkit::Vector3<double>(2, 3, 4));
  EXPECT_DOUBLE_EQ(n->getScale()->x, 1.5);
}

TEST_F(NormalMapNode, SavedAndCopiedSettings) {
  Nodes<NMap> nodes;
  NMap* n = nodes.make();
  pick(*n, rgb("n.exr", 0.5f, 0.5f, 0.5f));
  setInt(*n, ZC_NORMAL_MAP_TYPE, 0);
  setInt(*n, ZC_NORMAL_X, 2);
  setInt(*n, ZC_NORMAL_Y, 1);
  setInt(*n, ZC_INVERT_Y, 1);
  n->getOrigin()->SetValue(0.25);
  n->getScale()->SetValue(3.0);
  const auto bytes = saved(*n);
  EXPECT_EQ(topIds(bytes), (std::vector<std::string>{"VERS", "ZANM", "NTYP", "NORI", "NSCL", "ACHL", "FCHL"}));
  auto check = [&](NMap& m) {
    m.NewTime(0, 0.0);
    EXPECT_EQ(m.getImageInstance().getImage(), n->getImageInstance().getImage());
    EXPECT_EQ(m.getNormalType(), 0);
    EXPECT_EQ(m.getChannel(0), 2);
    EXPECT_EQ(m.getChannel(1), 1);
    EXPECT_EQ(m.getChannel(2), 0);
    EXPECT_FALSE(m.getFlip(0));
    EXPECT_TRUE(m.getFlip(1));
    EXPECT_EQ(m.getSign(1), -1.0);
    EXPECT_DOUBLE_EQ(m.getOrigin()->x, 0.25);
    EXPECT_DOUBLE_EQ(m.getScale()->x, 3.0);
  };
  NMap* loaded = nodes.make();
  load(*loaded, bytes);
  check(*loaded);
  NMap* reordered = nodes.make();
  load(*reordered, reversedWithExtras(bytes));
  check(*reordered);
  NMap* copied = nodes.make();
  EXPECT_EQ(nodes.server.copy(copied, n), nullptr);
  check(*copied);

  // A flip byte of 2 is not a flip.
  simhost::BlockWriter w;
  const hkit::SaveState s(w.state());
  s.beginBlk(LWBlockIdent{hostapi::fourCC('F', 'C', 'H', 'L'), "FlipChannels"}, true);
  const unsigned char flips[3] = {2, 1, 0};
  s.writeU1(flips, 3);
  s.endBlk();
  NMap* odd = nodes.make();
  load(*odd, w.bytes());
  EXPECT_FALSE(odd->getFlip(0));
  EXPECT_TRUE(odd->getFlip(1));
}

}  // namespace
