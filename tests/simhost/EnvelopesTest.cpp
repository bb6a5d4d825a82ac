/*
 * Exercises the simulated host's envelope service from two sides: the C function tables a plugin
 * obtains by global name, and the C++ service object that shows what those calls did. Groups and
 * parameters are opaque ids, and misuse such as a second destroy ends up in the service's error
 * list instead of failing the call. The fixture tests work on one live host; the last test lets
 * its host go first and then calls the table pointers it kept.
 */
#include "simhost/Envelopes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/BlockState.h"
#include "simhost/Host.h"

namespace {

class EnvelopeService : public ::testing::Test {
 protected:
  simhost::Envelopes& env() { return host.service<simhost::Envelopes>(); }
  const LWVParmFuncs& vp() { return *static_cast<LWVParmFuncs*>(host.globalLookup(hostapi::kVParmGlobal, 0)); }
  const LWChannelInfo& ci() { return *static_cast<LWChannelInfo*>(host.globalLookup(hostapi::kChannelInfoGlobal, 0)); }
  const LWEnvelopeFuncs& ef() {
    return *static_cast<LWEnvelopeFuncs*>(host.globalLookup(hostapi::kEnvelopeGlobal, 0));
  }
  simhost::Host host;
};

TEST_F(EnvelopeService, GroupsFormANamedTree) {
  HostGroupID top = ef().createGroup(nullptr, "Layer");
  HostGroupID a = ef().createGroup(top, "zantoMap");
  // Ids tell the two groups apart, so destroying the first below must leave this one in place.
  HostGroupID b = ef().createGroup(top, "zantoMap");  // the host does not insist on unique names
  HostGroupID s = ef().createGroup(a, "Scale");
  EXPECT_EQ(ci().nextGroup(top, nullptr), a);
  EXPECT_EQ(ci().nextGroup(top, a), b);
  EXPECT_EQ(ci().nextGroup(top, b), nullptr);
  EXPECT_EQ(ci().nextGroup(nullptr, nullptr), top);
  EXPECT_STREQ(ci().groupName(s), "Scale");
  EXPECT_EQ(env().findGroup("Layer/zantoMap/Scale"), s);
  EXPECT_EQ(env().findGroup("Layer/none"), nullptr);
  EXPECT_EQ(env().groupParent(s), a);

  ef().destroyGroup(a);
  EXPECT_FALSE(env().groupExists(a));
  EXPECT_FALSE(env().groupExists(s)) << "with everything below it";
  EXPECT_EQ(env().children(top), (std::vector<HostGroupID>{b}));
  EXPECT_TRUE(env().errors().empty());
  ef().destroyGroup(a);
  EXPECT_EQ(env().errors().size(), 1u) << "a group destroyed twice is noted";
  // A destroyed group is refused as a parent: the answer is null, not a new group at the top.
  EXPECT_EQ(ef().createGroup(a, "x"), nullptr);
}

TEST_F(EnvelopeService, DestroyingAGroupThatHoldsParametersIsNoted) {
  HostGroupID g = ef().createGroup(nullptr, "G");
  HostParmID p = vp().create(hostapi::kParmFloat, -1);
  vp().setup(p, "Gamma", g, nullptr, nullptr, "plug", nullptr);
  EXPECT_EQ(env().parametersIn(g), (std::vector<HostParmID>{p}));
  // The parameter survives its group: it is only detached, so its group reads null and it still
  // has to be destroyed by itself. The first destroy of it adds no error; the second brings the
  // count to 2.
  ef().destroyGroup(g);
  ASSERT_EQ(env().errors().size(), 1u);
  EXPECT_EQ(env().info(p).group, nullptr);
  vp().destroy(p);
  vp().destroy(p);
  EXPECT_EQ(env().errors().size(), 2u);
}

TEST_F(EnvelopeService, ValuesStatesAndTheSavedForm) {
  HostParmID p = vp().create(hostapi::kParmPercent, -1);
  double v[3] = {0.5, 9, 9};
  EXPECT_EQ(vp().setVal(p, v), 1);
  double out[3] = {0, 7, 7};
  EXPECT_EQ(vp().getVal(p, 0, nullptr, out), 1);
  EXPECT_EQ(out[0], 0.5);
  EXPECT_EQ(out[1], 7) << "one component written";
  // Arguments are component, time, value. With keys 1.0 at time 1 and 2.0 at time 3, time 2 lies
  // halfway and reads 1.5.
  env().setKey(p, 0, 1.0, 1.0);
  env().setKey(p, 0, 3.0, 2.0);
  vp().getVal(p, 2.0, nullptr, out);
  EXPECT_EQ(out[0], 1.5);
  // Switching the state off hides the keys but keeps them: they are back in the saved records
  // below.
  vp().setState(p, 0);
  vp().getVal(p, 2.0, nullptr, out);
  EXPECT_EQ(out[0], 0.5) << "envelope off: the fixed value";
  vp().setState(p, 1);

  simhost::BlockWriter w;
  EXPECT_EQ(vp().save(p, w.state()), nullptr);
  // The fixed value 0.5 comes first, then one record per key holding component, time and value.
  EXPECT_EQ(simhost::describeRecords(w.bytes()), "VPRM{I4 32 1 DP 0.5} VKEY{I4 0 DP 1 1} VKEY{I4 0 DP 3 2}");
  HostParmID q = vp().create(hostapi::kParmPercent, -1);
  simhost::BlockReader r(w.bytes());
  EXPECT_EQ(vp().load(q, r.state()), nullptr);
  EXPECT_EQ(env().valueAt(q, 2.0)[0], 1.5);
  EXPECT_EQ(env().keys(q, 0).size(), 2u);
  env().failNextLoad("broken");
  simhost::BlockReader r2(w.bytes());
  EXPECT_STREQ(vp().load(q, r2.state()), "broken");
  simhost::BlockReader r3(w.bytes());
  EXPECT_EQ(vp().load(q, r3.state()), nullptr) << "only the next load fails";
}

TEST(EnvelopeTables, AnswerNeutrallyOnceTheirHostIsGone) {
  const LWVParmFuncs* vp = nullptr;
  const LWChannelInfo* ci = nullptr;
  const LWEnvelopeFuncs* ef = nullptr;
  HostParmID p = nullptr;
  HostGroupID g = nullptr;
  {
    // The inner scope ends the host's life while the table pointers and both ids stay in the
    // test's hands.
    simhost::Host host;
    vp = static_cast<LWVParmFuncs*>(host.globalLookup(hostapi::kVParmGlobal, 0));
    ci = static_cast<LWChannelInfo*>(host.globalLookup(hostapi::kChannelInfoGlobal, 0));
    ef = static_cast<LWEnvelopeFuncs*>(host.globalLookup(hostapi::kEnvelopeGlobal, 0));
    p = vp->create(hostapi::kParmFloat, -1);
    g = ef->createGroup(nullptr, "G");
  }
  EXPECT_EQ(vp->create(hostapi::kParmFloat, -1), nullptr);
  vp->setup(p, "x", g, nullptr, nullptr, "plug", nullptr);
  vp->copy(p, p);
  double v[3] = {5, 5, 5};
  EXPECT_EQ(vp->setVal(p, v), 0);
  EXPECT_EQ(vp->getVal(p, 0, nullptr, v), 0);
  // A failed read leaves the caller's buffer as it was.
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(vp->getState(p), 0);
  vp->setState(p, 1);
  simhost::BlockWriter w;
  EXPECT_NE(vp->save(p, w.state()), nullptr) << "nothing saved is no success";
  EXPECT_TRUE(w.bytes().empty());
  simhost::BlockReader r(w.bytes());
  EXPECT_NE(vp->load(p, r.state()), nullptr);
  vp->destroy(p);
  EXPECT_EQ(ci->nextGroup(nullptr, nullptr), nullptr);
  EXPECT_EQ(ci->groupName(g), nullptr);
  EXPECT_EQ(ef->createGroup(nullptr, "H"), nullptr);
  ef->destroyGroup(g);
}

}  // namespace
