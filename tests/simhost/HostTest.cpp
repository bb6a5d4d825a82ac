// Several simulated hosts alive at once: lookups and service tables reach the latest
// host still alive, whatever order the hosts go in.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "hostapi/messages.h"
#include "simhost/Host.h"
#include "simhost/Messages.h"

namespace {

// Shows an info box through the table the current host hands out.
void say(const char* text) {
  auto* m = static_cast<LWMessageFuncs*>(simhost::Host::globalLookup(hostapi::kMessageGlobal, 0));
  ASSERT_NE(m, nullptr);
  m->info(text, "");
}

TEST(SimHost, CurrentHostIsTheLatestStillAliveInAnyOrderOfDestruction) {
  // Destruction orders of three hosts made as 0, 1, 2.
  const std::array<std::array<int, 3>, 6> orders{{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    std::array<std::unique_ptr<simhost::Host>, 3> hosts;
    for (auto& h : hosts) h = std::make_unique<simhost::Host>();
    for (int gone : order) {
      hosts[gone].reset();
      int latest = -1;
      for (int i = 0; i < 3; ++i)
        if (hosts[i]) latest = i;
      if (latest < 0) {
        EXPECT_EQ(simhost::Host::current(), nullptr);
        continue;
      }
      EXPECT_EQ(simhost::Host::current(), hosts[latest].get());
      // The service tables follow the same host.
      const std::string text = "to " + std::to_string(latest);
      say(text.c_str());
      auto boxes = hosts[latest]->service<simhost::Messages>().ofKind("info");
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back().line1, text);
    }
  }
}

}  // namespace
