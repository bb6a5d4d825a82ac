/*
 * Checks how the framework finds and uses services of the simulated host. Activation through
 * SetSuperGlobal installs the lookup function and reads the host facts; after that, handles
 * acquire services by name and share one usage count per handle type. The tests compare those
 * counts with the host's own log of acquires and releases, one of them with many threads. The rest
 * send messages, instance updates and commands through the framework and read back what the host
 * recorded. Lookup function, usage counts and the cached command interface outlive a single test,
 * so each test must drop its handles.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "framework/GlobalBase.h"
#include "framework/InstanceUpdate.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/SendCommand.h"
#include "simhost/Commands.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"

namespace {

struct ProbeService {
  // Tells the tests which of the provided objects a lookup returned.
  int value;
};
struct OtherService {
  int value;
};
// A second host name for ProbeService, passed to nGlobalBase to get a handle type separate from
// Probe.
struct ProbeName {
  static constexpr const char* value = "Probe Service B";
};

}  // namespace

// Ties the type to the name the host is asked for, so GlobalBase<ProbeService> looks up exactly
// this string.
HKIT_GLOBAL_NAME(ProbeService, "Probe Service");
HKIT_GLOBAL_NAME(OtherService, "Other Service");

namespace {

using Probe = hkit::GlobalBase<ProbeService>;

class HostGlobals : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Host host;
};

TEST(HostFacts, DecodesSystemIdAndProductInfo) {
  struct Case {
    // The top four bits of the system id choose the program: 1 is the modeller, 2 the render node.
    // In the product info, bits 20 to 23 are the major and bits 16 to 19 the minor version, so
    // 0x00940000 reads as 9.4.
    std::uint32_t systemID, productInfo;
    bool modeler, renderNode;
    int major, minor;
    // The rows pin the switch points: the second node input interface is off at 9.4 and on at 9.5,
    // while the new mutexes are off at 8.3 and already on at 9.4.
    bool nodeInput2, newMutexes;
  } cases[] = {
      {0x00000000, 0x00000000, false, false, 0, 0, false, false},  // missing facts: Layout 0.0
      {0x10000000, 0x00940000, true, false, 9, 4, false, true},
      {0x1FFFFFFF, 0x00950000, true, false, 9, 5, true, true},  // modeller whatever the low bits
      {0x20000001, 0x00A00000, false, true, 10, 0, true, true},
      {0x00001234, 0x00830000, false, false, 8, 3, false, false},
      {0x0FFFFFFF, 0x00F00000, false, false, 15, 0, true, true},
  };
  for (const Case& c : cases) {
    hkit::HostFacts f{c.systemID, c.productInfo};
    SCOPED_TRACE(testing::Message() << std::hex << c.systemID << " " << c.productInfo);
    EXPECT_EQ(f.isModeler(), c.modeler);
    EXPECT_EQ(f.isScreamerNet(), c.renderNode);
    EXPECT_EQ(f.majorVersion(), c.major);
    EXPECT_EQ(f.minorVersion(), c.minor);
    EXPECT_EQ(f.useNodeInputFuncs2(), c.nodeInput2);
    EXPECT_EQ(f.useNewMutexSet(), c.newMutexes);
  }
  // The build is the low 16 bits with the last four cleared: 0x48D5 becomes 0x48D0.
  EXPECT_EQ((hkit::HostFacts{0, 0x009348D5}).build(), 0x48D0u);
}

TEST_F(HostGlobals, ActivationReadsFactsAndHoldsMessagesOnce) {
  // SetUp has already activated once, so both counters are taken as a baseline. This one may be 0
  // or 1, depending on whether that was the first activation of the process.
  const int acquiredBefore = host.lookups("Info Messages 2").acquire;
  const int systemReads = host.lookups("System ID").transient;
  host.setSystemID(simhost::Host::kModeler | 0x42);
  host.setProductInfo(simhost::Host::productInfoFor(9, 5));
  // The new id and version take effect only through this second activation, which costs one more
  // read of the system id.
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  EXPECT_TRUE(hkit::LightWave::isModeler());
  EXPECT_EQ(hkit::LightWave::majorVersion(), 9);
  EXPECT_EQ(hkit::LightWave::minorVersion(), 5);
  // The message holder is made by the first activation only.
  EXPECT_LE(acquiredBefore, 1);
  EXPECT_EQ(host.lookups("Info Messages 2").acquire, acquiredBefore);
  EXPECT_EQ(host.lookups("System ID").transient, systemReads + 1);
  host.withhold("System ID");
  host.withhold("Product Info");
  // Facts the host no longer offers are read as zero and replace the earlier 9.5; nothing is kept
  // from the previous activation.
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  EXPECT_FALSE(hkit::LightWave::isModeler());
  EXPECT_EQ(hkit::LightWave::majorVersion(), 0);
}

TEST_F(HostGlobals, TwoHandlesAcquireTwiceReleaseOnce) {
  ProbeService svc{7};
  host.provide("Probe Service", &svc);
  {
    Probe a;
    EXPECT_TRUE(a.available());
    EXPECT_EQ(a.getGlobal()->value, 7);
    {
      Probe b;
      EXPECT_EQ(Probe::usageCount(), 2);
    }
    // The end of b only lowers the count from 2 to 1. The release waits for the last handle.
    EXPECT_EQ(host.lookups("Probe Service").release, 0);
  }
  EXPECT_EQ(Probe::usageCount(), 0);
  EXPECT_EQ(host.lookups("Probe Service").acquire, 2);
  EXPECT_EQ(host.lookups("Probe Service").release, 1);
}

TEST_F(HostGlobals, FailedLookupBesideLiveHandlesChangesNothing) {
  ProbeService svc{3};
  host.provide("Probe Service", &svc);
  Probe good;
  // From here on lookups fail, while good already holds its pointer.
  host.withhold("Probe Service");
  {
    Probe failed;
    // The pointer the counted handle uses stays.
    EXPECT_EQ(good.getGlobal(), &svc);
    EXPECT_EQ(Probe::usageCount(), 1);
  }
  // The failed handle was never counted, so its destructor must not count down either. Otherwise 1
  // would drop to 0 and the service would be released while good still uses it.
  EXPECT_EQ(Probe::usageCount(), 1);
  EXPECT_EQ(host.lookups("Probe Service").release, 0);
}

TEST(HostGlobalsNoActivation, HandleBeforeActivationCountsAsNotFound) {
  // The lookup pointer is shared by the whole process, so it is taken out for this test and put
  // back at the end.
  GlobalLookupFunc* saved = hkit::SuperGlobal.exchange(nullptr);
  {
    hkit::GlobalBase<OtherService> h;
    EXPECT_FALSE(h.available());
    EXPECT_EQ(hkit::GlobalBase<OtherService>::usageCount(), 0);
  }
  hkit::SuperGlobal.store(saved);
}

// Rounds of threads: in each round every thread makes a handle, all meet at a barrier
// while every handle lives, then all drop theirs at once. The count returns to zero once
// per round, so the host sees exactly one release per round, however the threads race.
TEST_F(HostGlobals, ConcurrentHandlesEndWithOneReleasePerReturnToZero) {
  OtherService svc{1};
  host.provide("Other Service", &svc);
  constexpr int kThreads = 8, kRounds = 200;
  // One barrier serves both meeting points of a round, since it resets itself after all eight
  // threads have arrived.
  std::barrier meet(kThreads);
  std::atomic<int> unavailable{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        {
          hkit::GlobalBase<OtherService> h;
          // Failures are added up in an atomic and checked once, after the threads are joined.
          if (!h.available()) ++unavailable;
          // Without this wait an early thread could drop its handle before another made one, and
          // the count could reach zero several times in a round.
          meet.arrive_and_wait();  // every handle of the round lives here
        }
        // Without this wait a fast thread could open the next round's handle while a slow one
        // still held its old one; the count would skip a zero and releases would fall short of
        // 200.
        meet.arrive_and_wait();  // every handle of the round is gone
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(unavailable.load(), 0);
  EXPECT_EQ(hkit::GlobalBase<OtherService>::usageCount(), 0);
  auto c = host.lookups("Other Service");
  EXPECT_EQ(c.acquire, kThreads * kRounds);
  EXPECT_EQ(c.release, kRounds);
}

TEST_F(HostGlobals, NamedHandlesOfOneTypeKeepSeparateCounts) {
  ProbeService a{1}, b{2};
  host.provide("Probe Service", &a);
  host.provide("Probe Service B", &b);
  Probe plain;
  // The name is part of the handle type, so this handle has its own count and pointer even though
  // the service type is the same.
  hkit::nGlobalBase<ProbeService, ProbeName> named;
  EXPECT_EQ(plain.getGlobal()->value, 1);
  EXPECT_EQ(named.getGlobal()->value, 2);
  EXPECT_EQ((hkit::nGlobalBase<ProbeService, ProbeName>::usageCount()), 1);
  EXPECT_EQ(Probe::usageCount(), 1);
}

TEST_F(HostGlobals, MessagesReachTheHost) {
  hkit::LWMessage::Error("zantoMap: Error", "detail");
  // Whatever the host answers for yes reads as 1, and no as 0.
  host.service<simhost::Messages>().scriptAnswers({1, 2, 0});
  EXPECT_EQ(hkit::LWMessage::YesNo("t", "q"), 1);
  EXPECT_EQ(hkit::LWMessage::YesNo("t", "q"), 1);
  EXPECT_EQ(hkit::LWMessage::YesNo("t", "q"), 0);
  auto all = host.service<simhost::Messages>().all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].kind, "error");
  EXPECT_EQ(all[0].line1, "zantoMap: Error");
  EXPECT_EQ(all[0].line2, "detail");
  EXPECT_EQ(all[1].kind, "yesno");
}

TEST_F(HostGlobals, InstanceUpdateReachesTheHost) {
  int inst = 0;
  hkit::InstanceUpdate u;
  // Only the address matters: the host must receive the very pointer that was passed in.
  u.Update("TextureHandler", &inst);
  auto ups = host.service<simhost::Commands>().updates();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].first, "TextureHandler");
  EXPECT_EQ(ups[0].second, &inst);
}

TEST_F(HostGlobals, SendCommandFormatsAndCuts) {
  auto& cmds = host.service<simhost::Commands>();
  cmds.setResult(1);
  EXPECT_EQ(hkit::SendCommand("Surf_UpdateWindow"), 1);
  // Command and formatted arguments are joined by one space, and %f prints six decimals: 0.5
  // becomes 0.500000. The host's result, set to 1 above, is passed back.
  EXPECT_EQ(hkit::SendCommand("StatusMsg", "{%f}Copying...", 0.5), 1);
  // A null format sends the command alone, without a trailing space.
  EXPECT_EQ(hkit::SendCommand("Generic_zantoMap_Browser", nullptr), 1);
  // "StatusMsg " takes 10 characters, so the full text would be 710 long. It is cut to 511, which
  // leaves 501 of the x's.
  std::string longArg(700, 'x');
  hkit::SendCommand("StatusMsg", "%s", longArg.c_str());
  auto sent = cmds.commands();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], "Surf_UpdateWindow");
  EXPECT_EQ(sent[1], "StatusMsg {0.500000}Copying...");
  EXPECT_EQ(sent[2], "Generic_zantoMap_Browser");
  EXPECT_EQ(sent[3].size(), 511u);
  EXPECT_EQ(sent[3].substr(0, 10), "StatusMsg ");
  // A null command text reaches the host as "".
  hkit::SendCommand(nullptr);
  hkit::SendCommand(nullptr, nullptr);
  EXPECT_EQ(cmds.nullTexts(), 0);
  EXPECT_EQ(cmds.commands().size(), 6u);
  EXPECT_EQ(cmds.commands().back(), "");
}

// The command interface is looked up once per process, so its absence is tested in a
// process of its own.
TEST(SendCommandDeathTest, MissingCommandInterfaceReturnsTwo) {
  // The threadsafe style runs the test program anew for the child, so the cached interface starts
  // out unset. A plain fork would inherit whatever earlier tests had looked up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 0 only if all three calls returned 2.
  EXPECT_EXIT(
      {
        simhost::Host host;
        host.withhold("LW Command Interface");
        hkit::SetSuperGlobal(&simhost::Host::globalLookup);
        int a = hkit::SendCommand("StatusMsg");
        int b = hkit::SendCommand("StatusMsg", "%d", 1);
        host.withhold("LW Command Interface", false);
        // Cached: still missing after the host offers it.
        int c = hkit::SendCommand("StatusMsg");
        std::exit(a == 2 && b == 2 && c == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
