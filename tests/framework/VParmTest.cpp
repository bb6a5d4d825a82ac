/*
 * Tests a parameter object that keeps a three-component value of its own and mirrors it in a host
 * parameter, which may carry envelopes, together with the channel groups such parameters are filed
 * under. Values are set or keyed on one side and read back on the other, with Evaluate bringing
 * the host's value at a given time into x, y and z. Some tests take away the host parameter, the
 * host service or the host itself and check what the object can still do.
 */
#include "framework/VParm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ChannelGroup.h"
#include "framework/LightWave.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "simhost/BlockState.h"
#include "simhost/Envelopes.h"
#include "simhost/Host.h"

namespace {

// The host is a member, so it is constructed before SetUp and outlives the parameters and groups
// local to a test body, whose destructors still call into it.
class Parameters : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Envelopes& env() { return host.service<simhost::Envelopes>(); }
  simhost::Host host;
};

const LWBlockIdent kParm{hostapi::fourCC('C', 'B', 'R', 'T'), "Brightness"};
// The entry with id 0 ends the table; findBlk answers with the id of the entry it matched.
const LWBlockIdent kTable[] = {kParm, {0, nullptr}};

TEST_F(Parameters, ANumberIsHeldThreeTimesAndPushedToTheHost) {
  hkit::ChannelGroup group("zantoMap", nullptr);
  hkit::VParm p(hostapi::kParmPercent, "Brightness", "zantoMapPro", group, 0.25);
  EXPECT_EQ(p.x, 0.25);
  EXPECT_EQ(p.y, 0.25);
  EXPECT_EQ(p.z, 0.25);
  ASSERT_NE(p.getID(), nullptr);
  const simhost::ParameterInfo info = env().info(p.getID());
  EXPECT_EQ(info.type, hostapi::kParmPercent);
  EXPECT_EQ(info.channel, "Brightness");
  EXPECT_EQ(info.plugin, "zantoMapPro");
  EXPECT_EQ(info.group, group.getID());
  EXPECT_EQ(info.value[0], 0.25);
  EXPECT_EQ(p.GetState(), 0);
  p.Evaluate(3.0);
  EXPECT_EQ(p.x, 0.25);
  EXPECT_EQ(p.z, 0.25) << "one component is evaluated, the others stay";
}

TEST_F(Parameters, EnvelopesInterpolateOverTime) {
  hkit::VParm size(hostapi::kParmDistance | hostapi::kParmVector, "", "zantoMapPro", nullptr, hkit::Vector3<double>(1, 2, 3));
  // Each component has its own envelope: x gets two keys, z a single one and y none.
  env().setKey(size.getID(), 0, 0.0, 0.0);
  env().setKey(size.getID(), 0, 2.0, 4.0);
  env().setKey(size.getID(), 2, 1.0, -1.0);
  EXPECT_EQ(size.GetState(), 1);
  // Between its keys x is linear, so time 0.5 gives 4 * 0.5 / 2 = 1. Outside them the nearest key
  // holds, giving 0 at -1 and 4 at 5. A single key makes z constant at -1.
  struct Case {
    double time, x, y, z;
  } cases[] = {{-1, 0, 2, -1}, {0, 0, 2, -1}, {0.5, 1, 2, -1}, {2, 4, 2, -1}, {5, 4, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    ASSERT_TRUE(size.Evaluate(c.time));
    EXPECT_DOUBLE_EQ(size.x, c.x);
    EXPECT_DOUBLE_EQ(size.y, c.y) << "no keys: the fixed value";
    EXPECT_DOUBLE_EQ(size.z, c.z);
  }
  // Resetting: envelope off, then the new value.
  size.SetState(0);
  size.SetValue(hkit::Vector3<double>(7, 8, 9));
  // At this time the envelope gave x = 1, so reading 7 shows that the keys no longer take part.
  size.Evaluate(0.5);
  EXPECT_EQ(size, (hkit::Vector3<double>(7, 8, 9)));
}

TEST_F(Parameters, CopyTakesSettingsEnvelopeAndValueButKeepsIdentity) {
  hkit::ChannelGroup ga("A", nullptr), gb("B", nullptr);
  hkit::VParm a(hostapi::kParmFloat, "Gamma", "p", ga, 1.0);
  hkit::VParm b(hostapi::kParmFloat, "Other", "p", gb, 2.0);
  env().setKey(a.getID(), 0, 0, 10);
  env().setKey(a.getID(), 0, 1, 20);
  HostParmID bid = b.getID();
  b = a;
  EXPECT_EQ(b.getID(), bid);
  // The copied value is there before any evaluation. Evaluate(0.5) then reads the copied keys
  // midway between 10 and 20, giving 15.
  EXPECT_EQ(b.x, 1.0);
  EXPECT_EQ(env().info(bid).channel, "Other");
  EXPECT_EQ(env().info(bid).group, gb.getID());
  b.Evaluate(0.5);
  EXPECT_EQ(b.x, 15);
  b = b;
  EXPECT_EQ(b.x, 15);
}

TEST_F(Parameters, WithoutAHostParameterOnlyTheValueLives) {
  // The host refuses new parameters only while a is built, so a has no handle and b has one.
  env().failCreates(true);
  hkit::VParm a(hostapi::kParmAngle, "Hue", "p", nullptr, 0.5);
  env().failCreates(false);
  hkit::VParm b(hostapi::kParmAngle, "Hue", "p", nullptr, 0.0);
  EXPECT_EQ(a.getID(), nullptr);
  EXPECT_FALSE(a.Evaluate(1));
  EXPECT_EQ(a.x, 0.5);
  // The key of 3 lives in b's host parameter. b was not evaluated, so b.x is still 0.0, and that
  // is what a receives.
  env().setKey(b.getID(), 0, 0, 3);
  a = b;
  EXPECT_EQ(a.x, 0.0) << "only the value is copied";
  simhost::BlockWriter w;
  // Null is the answer for success here: without a handle there is nothing to write, and that is
  // not an error.
  EXPECT_EQ(a.Save(hkit::SaveState(w.state())), nullptr);
  EXPECT_TRUE(w.bytes().empty());
  EXPECT_EQ(env().parameters().size(), 1u);
  // create also works on an existing object. It adds a second host parameter beside b's and pushes
  // the current value, 0.0, to it.
  EXPECT_EQ(a.create(hostapi::kParmAngle, "Hue", "p", nullptr), 1);
  EXPECT_EQ(env().parameters().size(), 2u);
  EXPECT_EQ(env().info(a.getID()).value[0], 0.0);
}

TEST_F(Parameters, WithoutTheGlobalNothingReachesTheHost) {
  // Here the lookup finds no parameter service at all, so a later create also fails and returns 0.
  host.withhold(hostapi::kVParmGlobal);
  hkit::VParm a(hostapi::kParmFloat, "x", "p", nullptr, 1.5);
  EXPECT_EQ(a.getID(), nullptr);
  EXPECT_EQ(a.create(hostapi::kParmFloat, "x", "p", nullptr), 0);
  EXPECT_EQ(a.x, 1.5);
  EXPECT_TRUE(env().parameters().empty());
}

TEST_F(Parameters, SaveAndLoadThroughTheBlockState) {
  simhost::BlockWriter w;
  {
    // The inner scope ends this object's life before loading, so the values read back can only
    // come from the written bytes.
    hkit::VParm a(hostapi::kParmAngle | hostapi::kParmVector, "", "p", nullptr, hkit::Vector3<double>(0.1, 0.2, 0.3));
    env().setKey(a.getID(), 1, 0, 1);
    env().setKey(a.getID(), 1, 10, 2);
    hkit::SaveState(w.state()).WriteItem(kParm, a, false);
  }
  EXPECT_TRUE(env().parameters().empty()) << "destroyed with the object";
  simhost::BlockReader r(w.bytes());
  hkit::LoadState l(r.state());
  hkit::VParm back(hostapi::kParmAngle | hostapi::kParmVector, "", "p", nullptr, 0.0);
  ASSERT_EQ(l.findBlk(kTable), kParm.id);
  EXPECT_EQ(l.read(back), nullptr);
  l.endBlk();
  EXPECT_EQ(back.GetState(), 1);
  // The y keys run from 1 at time 0 to 2 at time 10, so time 5 gives 1.5; x and z have no keys and
  // return their saved values.
  back.Evaluate(5);
  EXPECT_DOUBLE_EQ(back.x, 0.1);
  EXPECT_DOUBLE_EQ(back.y, 1.5);
  EXPECT_DOUBLE_EQ(back.z, 0.3);
  EXPECT_TRUE(r.errors().empty());
}

TEST_F(Parameters, ALoadTheHostRejectsReturnsItsTextUnchanged) {
  hkit::VParm a(hostapi::kParmFloat, "x", "p", nullptr, 4.0);
  simhost::BlockWriter w;
  hkit::SaveState(w.state()).WriteItem(kParm, a, false);
  env().failNextLoad("Bad envelope");
  // The block holds 4.0 and the object now 5.0, so a rejected load that still changed the value
  // would show as 4.0.
  a.SetValue(5.0);
  simhost::BlockReader r(w.bytes());
  hkit::LoadState l(r.state());
  ASSERT_EQ(l.findBlk(kTable), kParm.id);
  EXPECT_STREQ(a.Load(l), "Bad envelope");
  l.endBlk();
  a.Evaluate(0);
  EXPECT_EQ(a.x, 5.0) << "nothing changed";
  // A block that holds no parameter is refused by the host itself.
  simhost::BlockWriter empty;
  // The block has the right id but nothing inside, so findBlk succeeds and the failure comes from
  // Load.
  hkit::SaveState(empty.state()).beginBlk(kParm, false);
  hkit::SaveState(empty.state()).endBlk();
  simhost::BlockReader r2(empty.bytes());
  hkit::LoadState l2(r2.state());
  ASSERT_EQ(l2.findBlk(kTable), kParm.id);
  EXPECT_NE(a.Load(l2), nullptr);
}

TEST_F(Parameters, GroupsAreUniquelyNamedChildren) {
  hkit::ChannelGroup parent("Layer", nullptr);
  auto first = std::make_unique<hkit::ChannelGroup>("zantoMap", parent);
  hkit::ChannelGroup second("zantoMap", parent);
  // The parent may be given as a group object or, as here, by its raw id. A taken name gets the
  // first free suffix counting from (0), which makes this one zantoMap(1).
  hkit::ChannelGroup third("zantoMap", parent.getID());
  EXPECT_EQ(env().childNames(parent.getID()), (std::vector<std::string>{"zantoMap", "zantoMap(0)", "zantoMap(1)"}));
  EXPECT_TRUE(first->isOwned());
  first.reset();
  hkit::ChannelGroup again("zantoMap", parent);
  EXPECT_EQ(env().groupName(again.getID()), "zantoMap") << "the freed name is taken again";

  hkit::ChannelGroup other("Other", nullptr);
  // Created through the host directly, so that the suffixed name exists without the plain one.
  env().createGroup(other.getID(), "N(0)");
  hkit::ChannelGroup n("N", other);
  EXPECT_EQ(env().groupName(n.getID()), "N") << "N(0) alone does not take N";
}

TEST_F(Parameters, GroupsGoWithTheirObjects) {
  HostGroupID id = nullptr;
  {
    hkit::ChannelGroup g("Scale", nullptr);
    id = g.getID();
    EXPECT_TRUE(env().groupExists(id));
    hkit::ChannelGroup none;
    EXPECT_EQ(none.getID(), nullptr);
    EXPECT_FALSE(none.isOwned());
    EXPECT_TRUE(none.create("Later", id));
    EXPECT_TRUE(none.isOwned());
    HostGroupID later = none.getID();
    EXPECT_TRUE(none.create("Later", id)) << "recreating destroys the owned group first";
    EXPECT_FALSE(env().groupExists(later));
    // Had the old group still been there, the new one would have become Later(0).
    EXPECT_EQ(env().childNames(id), (std::vector<std::string>{"Later"}));
  }
  // Locals are destroyed in reverse order, so the child group went before its parent.
  EXPECT_FALSE(env().groupExists(id));
  EXPECT_TRUE(env().errors().empty());
  host.withhold(hostapi::kEnvelopeGlobal);
  hkit::ChannelGroup missing("X", nullptr);
  EXPECT_EQ(missing.getID(), nullptr);
  EXPECT_FALSE(missing.isOwned());
}

TEST(ParametersAndHosts, ObjectsThatOutliveTheirHostGoQuietly) {
  // The module may keep its handles beyond one host's life; the tables then answer
  // neutrally instead of reaching a host that is gone.
  std::unique_ptr<hkit::VParm> p;
  std::unique_ptr<hkit::ChannelGroup> g;
  {
    // The host lives only inside this block, while p and g are declared outside and keep handles
    // to what it held.
    simhost::Host host;
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
    g = std::make_unique<hkit::ChannelGroup>("zantoMap", nullptr);
    p = std::make_unique<hkit::VParm>(hostapi::kParmFloat, "Gamma", "p", *g, 1.0);
    ASSERT_NE(p->getID(), nullptr);
  }
  // The object's own value still changes, and Evaluate leaves it alone because no host answers.
  p->SetValue(2.0);
  EXPECT_EQ(p->GetState(), 0);
  p->Evaluate(1.0);
  EXPECT_EQ(p->x, 2.0);
  simhost::BlockWriter w;
  EXPECT_NE(p->Save(hkit::SaveState(w.state())), nullptr) << "no host to save the parameter";
  p.reset();
  g.reset();
}

}  // namespace
