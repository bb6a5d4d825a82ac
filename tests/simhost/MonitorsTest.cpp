/*
 * Checks the host's progress monitors: one test drives a monitor through create, setup, init, step
 * and done and compares the drawn text, the other calls a monitor after its destruction.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "simhost/Host.h"
#include "simhost/Monitors.h"

namespace {

LWLMonFuncs* funcs() { return static_cast<LWLMonFuncs*>(simhost::Host::globalLookup(hostapi::kMonitorGlobal, 0)); }

TEST(SimMonitors, DrawsAProgressBarWithPercentageAndStepText) {
  simhost::Host host;
  auto& mons = host.service<simhost::Monitors>();
  char buffer[4096] = {};
  // The stream gets one byte less than the buffer, so a zero remains at the end and the buffer can
  // be read as a string.
  std::FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
  ASSERT_NE(out, nullptr);
  mons.drawTo(out);
  LWLMonFuncs* f = funcs();
  LWLMonID m = f->create();
  f->setup(m, "Conversion", 8, nullptr);
  f->init(m, 4, "Reading");
  f->step(m, 1, "tile row 1");
  f->step(m, 1, "tile row 2");
  // Two of four steps are 50%, which fills 15 of the bar's 30 places.
  EXPECT_EQ(simhost::Monitors::bar(mons.latest()), "[###############...............]  50% tile row 2");
  f->step(m, 9, "all");  // past the total: 100%
  EXPECT_EQ(mons.latest().percent(), 100);
  f->done(m);
  f->destroy(m);
  // Detach the stream before closing it, so the service does not keep a closed file.
  mons.drawTo(nullptr);
  std::fclose(out);
  std::string drawn = buffer;
  EXPECT_NE(drawn.find("\rConversion [###############...............]  50% tile row 2"), std::string::npos);
  EXPECT_EQ(drawn.back(), '\n');  // done ends the line
}

TEST(SimMonitors, CallsOnADestroyedMonitorAreCountedNotFollowed) {
  simhost::Host host;
  auto& mons = host.service<simhost::Monitors>();
  LWLMonFuncs* f = funcs();
  LWLMonID m = f->create();
  f->destroy(m);
  EXPECT_EQ(f->step(m, 1, "late"), 0);
  f->init(m, 3, "late");
  EXPECT_EQ(mons.staleCalls(), 2);
  // The late step did not reach the destroyed monitor's own count.
  EXPECT_EQ(mons.latest().stepCalls, 0);
}

}  // namespace
