/*
 * Tests a progress monitor wrapper against a simulated host that records the monitors it creates.
 * A monitor is set up, given a total by init, advanced by steps and finished by done; the tests
 * then read the host's record of it. Without an open host monitor those calls do nothing and
 * report no abort.
 */
#include <gtest/gtest.h>

#include "framework/LightWave.h"
#include "framework/Monitor.h"
#include "simhost/Host.h"
#include "simhost/Monitors.h"

namespace {

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { hkit::SetSuperGlobal(&simhost::Host::globalLookup); }
  simhost::Host host;
  simhost::Monitors& monitors = host.service<simhost::Monitors>();
};

TEST_F(MonitorTest, TitledConstructorSetsUpWithFlagsEightAndNoHistory) {
  {
    hkit::Monitor m("zantoMap");
    EXPECT_TRUE(m.isOpen());
    auto rec = monitors.latest();
    EXPECT_EQ(rec.title, "zantoMap");
    EXPECT_EQ(rec.flags, 8u);
    EXPECT_EQ(rec.historyFile, "");
    EXPECT_EQ(rec.setups, 1);
  }
  EXPECT_EQ(monitors.live(), 0);  // the destructor destroyed it
  EXPECT_EQ(monitors.staleCalls(), 0);
}

TEST_F(MonitorTest, CountsStepsTowardsTheTotal) {
  hkit::Monitor m("Copy");
  m.init(4, "Copying...");
  EXPECT_FALSE(m.step(1, "one"));
  // A step with text alone adds 0 but still counts as a call, so three calls add 1 + 0 + 2 = 3 of
  // 4, or 75 percent.
  EXPECT_FALSE(m.step("again"));  // increment 0
  EXPECT_FALSE(m.step(2, "three"));
  m.done();
  auto rec = monitors.latest();
  EXPECT_EQ(rec.total, 4u);
  EXPECT_EQ(rec.count, 3u);
  EXPECT_EQ(rec.stepCalls, 3);
  EXPECT_EQ(rec.percent(), 75);
  EXPECT_TRUE(rec.done);
  EXPECT_EQ(rec.texts, (std::vector<std::string>{"Copying...", "one", "again", "three"}));
}

TEST_F(MonitorTest, StepReportsAbortExactlyWhenTheHostAnswersOne) {
  struct Case {
    int answer;
    bool abort;
  } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
  hkit::Monitor m("Answers");
  m.init(10, "");
  // Steps are numbered from 1. Answers other than 1, even nonzero ones, mean go on.
  for (int i = 0; i < 4; ++i) monitors.answerAtStep(i + 1, cases[i].answer);
  for (const Case& c : cases) EXPECT_EQ(m.step(1, ""), c.abort) << "host answer " << c.answer;
}

TEST_F(MonitorTest, AbortAtTheScriptedStepStaysWithThatMonitor) {
  monitors.abortAtStep(3);
  hkit::Monitor m("Convert");
  m.init(10, "");
  EXPECT_FALSE(m.step(1, "row 1"));
  EXPECT_FALSE(m.step(1, "row 2"));
  EXPECT_TRUE(m.step(1, "row 3"));
  EXPECT_TRUE(m.step(1, "row 4"));  // the user pressed abort once
  EXPECT_TRUE(monitors.latest().aborted);
  // Setup replaces the host monitor, so the abort stays behind with the old one.
  m.Setup("Next", 0, nullptr);
  m.init(10, "");
  EXPECT_FALSE(m.step(1, "fresh monitor"));
}

TEST_F(MonitorTest, SetupTwiceDestroysTheFirstMonitorBeforeCreatingTheSecond) {
  hkit::Monitor m;
  EXPECT_FALSE(m.isOpen());
  m.Setup("zantoMap: Scanning image....", 0, nullptr);
  m.Setup("zantoMap Conversion", 0, "history.txt");
  auto all = monitors.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].destroyed);
  // Destruction comes first, so the wrapper does not hold two host monitors at once.
  EXPECT_LT(all[0].destroyedAt, all[1].createdAt);
  EXPECT_FALSE(all[1].destroyed);
  EXPECT_EQ(all[1].title, "zantoMap Conversion");
  EXPECT_EQ(all[1].historyFile, "history.txt");
  m.close();
  EXPECT_FALSE(m.isOpen());
  EXPECT_EQ(monitors.live(), 0);
  m.close();  // closing a closed monitor does nothing
  // A stale call here would reveal a second destruction of the same host monitor.
  EXPECT_EQ(monitors.staleCalls(), 0);
}

TEST_F(MonitorTest, AMonitorTheHostDidNotCreateStaysClosedAndReportsNoAbort) {
  monitors.refuseCreate(true);
  // An abort is armed for the first step, so a false result shows that no host answer was used.
  monitors.abortAtStep(1);
  hkit::Monitor m("No host monitor");
  EXPECT_FALSE(m.isOpen());
  m.init(3, "x");
  EXPECT_FALSE(m.step(1, "x"));
  EXPECT_FALSE(m.step("x"));
  m.done();
  EXPECT_EQ(monitors.created(), 0);
}

TEST_F(MonitorTest, ClosedMonitorIgnoresInitStepAndDone) {
  monitors.abortAtStep(1);
  hkit::Monitor m;
  m.init(3, "x");
  EXPECT_FALSE(m.step(1, "x"));
  m.done();
  EXPECT_EQ(monitors.created(), 0);
}

}  // namespace
