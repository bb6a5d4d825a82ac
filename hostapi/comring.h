// "LW Communication Ring": named topics on which listeners hear the messages any
// plug-in (or the host) sends. Delivery is synchronous, in the sender's thread.
#pragma once

extern "C" {

// clientData: what the listener gave at attach; portData: the host's handle of the topic.
typedef void RingEventFunc(void* clientData, void* portData, int eventCode, void* eventData);

struct LWComRing {
  // Answers 1 when the listener was attached, 0 when the host refused.
  int (*attach)(const char* topic, void* clientData, RingEventFunc* callback);
  void (*detach)(const char* topic, void* clientData);
  // Calls every listener of the topic before returning.
  void (*message)(const char* topic, int eventCode, void* eventData);
};

}  // extern "C"

namespace hostapi {

inline constexpr char kComRingGlobal[] = "LW Communication Ring";

}  // namespace hostapi
