/*
 * Tests mutual exclusion and ownership of host resources: a recursive critical section, the host's
 * mutex sets, and node outputs. The host tests use the simulated services' counters to show that
 * what a wrapper creates or looks up is released when it goes out of scope. The host version is
 * set before the wrappers are built, since it decides which mutex variant they use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/CriticalSection.h"
#include "framework/LWMTUtil.h"
#include "framework/LWNodeOutput.h"
#include "framework/LightWave.h"
#include "simhost/Host.h"
#include "simhost/MTUtil.h"
#include "simhost/NodeServices.h"

namespace {

// A section whose region the platform cannot make is refused at once, not found out
// later as a lock that locks nothing.
TEST(CriticalSection, ARegionThatCannotBeMadeThrows) {
  platform::failCriticalRegionCreations(1);
  // The single planned failure is used up here, so the next section is made normally.
  EXPECT_THROW(krv::CriticalSection cs, std::runtime_error);
  krv::CriticalSection next;
  next.Lock();
  next.UnLock();
}

TEST(CriticalSection, RecursiveFromOneThreadThenFreeForAnother) {
  krv::CriticalSection cs;
  cs.Lock();
  cs.Lock();
  // One unlock after two locks leaves the section held; it comes free when the unlocks equal the
  // locks.
  cs.UnLock();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    krv::ScopedLock l(cs);
    entered = true;
  });
  // Still held once by this thread: the other thread waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // If the other thread starts late, this still passes, so a busy machine causes no false failure.
  EXPECT_FALSE(entered.load());
  // Must come before join, as the other thread cannot finish while this one holds the section.
  cs.UnLock();
  other.join();
  EXPECT_TRUE(entered.load());
}

class HostMutexes : public ::testing::Test {
 protected:
  void activate(int major) {
    host.setProductInfo(simhost::Host::productInfoFor(major, 0));
    hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  }
  simhost::Host host;
};

TEST_F(HostMutexes, VariantFollowsHostVersionAndUsesItsOwnEntries) {
  auto& mt = host.service<simhost::MTUtil>();
  for (int major : {8, 9}) {
    activate(major);
    hkit::LWMTUtil util;
    ASSERT_NE(util.variant()->mutexSet(), nullptr);
    // Goes through indices 0 to 7 twice, 16 pairs for each version, which makes the 32 locks and
    // 32 unlocks counted below.
    for (int i = 0; i < 16; ++i) {
      util.Lock(i % 8);
      util.UnLock(i % 8);
    }
  }
  EXPECT_EQ(mt.createdOld(), 1);
  EXPECT_EQ(mt.createdNew(), 1);
  EXPECT_EQ(mt.liveSets(), 0);
  EXPECT_EQ(mt.locks(), 32);
  EXPECT_EQ(mt.unlocks(), 32);
  EXPECT_EQ(mt.mismatches(), 0);
  EXPECT_EQ(host.lookups("MultiThreading Utilities").held(), 0);
}

TEST_F(HostMutexes, MissingServiceLeavesNoSetAndLocksNothing) {
  host.withhold("MultiThreading Utilities");
  activate(9);
  hkit::LWMTUtil util;
  EXPECT_EQ(util.variant()->mutexSet(), nullptr);
  // Callers need no check of their own: without a set the calls return quietly.
  util.Lock(3);
  util.UnLock(3);
  EXPECT_EQ(host.service<simhost::MTUtil>().locks(), 0);
}

TEST_F(HostMutexes, NodeOutputDestroysOnlyWhatItOwns) {
  activate(9);
  auto& nodes = host.service<simhost::NodeServices>();
  auto* funcs = static_cast<LWNodeOutputFuncs*>(simhost::Host::globalLookup("NodeOutputFuncs", 0));
  HostOutputID a = funcs->create(nullptr, 1, "Color");
  HostOutputID b = funcs->create(nullptr, 1, "Alpha");
  { hkit::LWNodeOutput notOwner(nullptr, a, false); }
  // The flag false leaves the output to whoever created it; with true the wrapper's destructor
  // destroys it.
  EXPECT_EQ(nodes.destroyed(), 0);
  { hkit::LWNodeOutput owner(nullptr, b, true); }
  EXPECT_EQ(nodes.destroyed(), 1);
  ASSERT_EQ(nodes.liveOutputs().size(), 1u);
  EXPECT_EQ(nodes.liveOutputs()[0].name, "Color");
  EXPECT_EQ(host.lookups("NodeOutputFuncs").held(), 0);
}

TEST_F(HostMutexes, NodeOutputMadeByNameCreatesAndOwnsItsHostOutput) {
  activate(9);
  auto& nodes = host.service<simhost::NodeServices>();
  const HostNodeID node = nodes.makeNode();
  {
    hkit::LWNodeOutput colour(node, hostapi::kColourConnection, std::string("Colour"));
    EXPECT_TRUE(colour.owns());
    EXPECT_EQ(colour.node(), node);
    ASSERT_NE(colour.output(), nullptr);
    ASSERT_EQ(nodes.liveOutputs().size(), 1u);
    EXPECT_EQ(nodes.liveOutputs()[0].name, "Colour");
    EXPECT_EQ(nodes.liveOutputs()[0].node, node);
    EXPECT_EQ(nodes.outputType(colour.output()), hostapi::kColourConnection);
  }
  EXPECT_TRUE(nodes.liveOutputs().empty());
  EXPECT_EQ(nodes.destroyed(), 1);

  // Without the service there is no host output, and nothing to destroy.
  host.withhold("NodeOutputFuncs");
  {
    hkit::LWNodeOutput none(node, hostapi::kScalarConnection, std::string("Alpha"));
    EXPECT_EQ(none.output(), nullptr);
  }
  EXPECT_TRUE(nodes.liveOutputs().empty());
  // Still 1 from the first output: a null output is not passed to the host for destruction.
  EXPECT_EQ(nodes.destroyed(), 1);
}

}  // namespace
