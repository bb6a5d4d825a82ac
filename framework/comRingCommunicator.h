// A member of the host's communication ring: holds "LW Communication Ring" and, when made
// with a topic, listens on it until destroyed. Without a topic it only serves to send
// (krv::Singleton<comRingCommunicator> is the module's sender).
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "hostapi/comring.h"

HKIT_GLOBAL_NAME(LWComRing, hostapi::kComRingGlobal);

namespace hkit {

class comRingCommunicator : public GlobalBase<LWComRing> {
 public:
  comRingCommunicator() = default;
  // Attaches to the topic; the topic is kept only when the host accepted the listener.
  explicit comRingCommunicator(const std::string& topic);
  comRingCommunicator(const comRingCommunicator&) = delete;
  // Each listener keeps its own attachment.
  comRingCommunicator& operator=(const comRingCommunicator&) { return *this; }
  // Detaches when attached, then gives the ring back.
  ~comRingCommunicator() override;

  // One message heard on the topic; runs in the sender's thread.
  virtual void RingEvent(void* portData, int eventCode, void* eventData);

  // The host's ring callback; data is the listening communicator.
  static void RingEventCB(void* data, void* portData, int eventCode, void* eventData);

  // Empty unless attached.
  const std::string& getTopic() const { return topic_; }

 private:
  std::string topic_;
};

}  // namespace hkit
