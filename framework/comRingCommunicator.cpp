/*
 * Ties a listener's attachment to its lifetime: the constructor registers this object with the
 * ring, RingEventCB turns the host's call into the virtual RingEvent, and the destructor detaches.
 */
#include "framework/comRingCommunicator.h"

#include "framework/CallbackGuard.h"

namespace hkit {

comRingCommunicator::comRingCommunicator(const std::string& topic) {
  LWComRing* ring = getGlobal();
  if (ring && ring->attach && ring->attach(topic.c_str(), static_cast<void*>(this), &RingEventCB) != 0)
    topic_ = topic;
}

comRingCommunicator::~comRingCommunicator() {
  if (topic_.empty()) return;
  // Topic and client pointer must match those given at attach, as they identify the listener.
  if (LWComRing* ring = getGlobal(); ring && ring->detach) ring->detach(topic_.c_str(), static_cast<void*>(this));
  topic_.clear();
}

void comRingCommunicator::RingEvent(void*, int, void*) {}

void comRingCommunicator::RingEventCB(void* data, void* portData, int eventCode, void* eventData) {
  if (!data) return;
  // The host calls this from C: report a throwing listener instead of unwinding into it.
  guardedAction("comRingCommunicator::RingEvent", [&] {
    static_cast<comRingCommunicator*>(data)->RingEvent(portData, eventCode, eventData);
  });
}

}  // namespace hkit
