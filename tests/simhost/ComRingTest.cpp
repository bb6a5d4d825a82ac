/*
 * Checks how the simulated host passes messages between listeners on named topics. Each client is
 * attached as the data pointer of one shared callback, which writes the client's name and the
 * message code to a common log, so the log shows who was called and in which order. Flags on a
 * client make the callback detach another client or send again while a message is still being
 * delivered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/comring.h"
#include "simhost/ComRing.h"
#include "simhost/Host.h"

namespace {

// One log for all clients of a test, since separate logs could not show the order between them.
struct Heard {
  std::vector<std::string> log;
};

struct Client {
  std::string name;
  Heard* heard;
  LWComRing* ring = nullptr;
  Client* detachOther = nullptr;  // detaches this one when it hears a message
  bool resend = false;
};

void onEvent(void* data, void* port, int code, void* eventData) {
  auto* c = static_cast<Client*>(data);
  c->heard->log.push_back(c->name + ":" + std::to_string(code));
  (void)port;
  (void)eventData;
  // The log entry above is written first, so a call is on record before the callback changes the
  // listeners or sends again.
  if (c->detachOther) c->ring->detach("topic", c->detachOther);
  // Only code 1 is answered. The new message has code 2 and reaches the same client, so without
  // this check the callback would call itself without end.
  if (c->resend && code == 1) c->ring->message("topic", 2, nullptr);
}

class ComRingTest : public ::testing::Test {
 protected:
  LWComRing* ring() { return static_cast<LWComRing*>(simhost::Host::globalLookup(hostapi::kComRingGlobal, 0)); }
  simhost::Host host;
};

TEST_F(ComRingTest, DeliversInAttachOrderBeforeReturning) {
  Heard h;
  Client a{"a", &h}, b{"b", &h};
  ASSERT_EQ(ring()->attach("topic", &a, &onEvent), 1);
  ASSERT_EQ(ring()->attach("topic", &b, &onEvent), 1);
  ASSERT_EQ(ring()->attach("other", &b, &onEvent), 1);
  int data = 5;
  ring()->message("topic", 1, &data);
  EXPECT_EQ(h.log, (std::vector<std::string>{"a:1", "b:1"}));
  auto sent = host.service<simhost::ComRing>().sent();
  ASSERT_EQ(sent.size(), 1u);
  // The ring hands on the sender's pointer itself, so the address must match.
  EXPECT_EQ(sent[0].eventData, &data);
  // A topic nobody listens to is recorded and delivered nowhere.
  ring()->message("nobody", 3, nullptr);
  EXPECT_EQ(h.log.size(), 2u);
  EXPECT_EQ(host.service<simhost::ComRing>().sent().size(), 2u);
}

TEST_F(ComRingTest, RefusedTopicsAndBadAttachesAnswerZero) {
  Heard h;
  Client a{"a", &h};
  auto& svc = host.service<simhost::ComRing>();
  svc.refuseAttach("NT_Package_Scene");
  EXPECT_EQ(ring()->attach("NT_Package_Scene", &a, &onEvent), 0);
  EXPECT_EQ(ring()->attach("", &a, &onEvent), 0);
  EXPECT_EQ(ring()->attach("topic", &a, nullptr), 0);
  // One refusal each for the blocked topic, the empty topic and the missing callback.
  EXPECT_EQ(svc.refusedAttaches(), 3);
  svc.refuseAttach("NT_Package_Scene", false);
  EXPECT_EQ(ring()->attach("NT_Package_Scene", &a, &onEvent), 1);
  svc.send("NT_Package_Scene", 1, nullptr);
  EXPECT_EQ(h.log, (std::vector<std::string>{"a:1"}));
}

TEST_F(ComRingTest, ListenersMayDetachAndSendDuringDelivery) {
  Heard h;
  Client a{"a", &h}, b{"b", &h};
  a.ring = b.ring = ring();
  a.detachOther = &b;  // b goes before its turn
  // The order matters: a must be attached before b, so that it runs first and can remove b before
  // b's turn.
  ring()->attach("topic", &a, &onEvent);
  ring()->attach("topic", &b, &onEvent);
  ring()->message("topic", 1, nullptr);
  EXPECT_EQ(h.log, (std::vector<std::string>{"a:1"}));
  EXPECT_EQ(host.service<simhost::ComRing>().listeners("topic"), 1);

  h.log.clear();
  a.detachOther = nullptr;
  a.resend = true;
  ring()->message("topic", 1, nullptr);
  // a:2 comes from the message sent inside the callback, which is delivered before the outer call
  // returns.
  EXPECT_EQ(h.log, (std::vector<std::string>{"a:1", "a:2"}));
  ring()->detach("topic", &a);
  // Counts b, removed during delivery, and a, removed just above.
  EXPECT_EQ(host.service<simhost::ComRing>().detaches(), 2);
  EXPECT_FALSE(host.service<simhost::ComRing>().isAttached("topic", &a));
}

}  // namespace
