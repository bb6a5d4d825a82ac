// "LW Communication Ring": topics with their listeners in attach order; a message is
// delivered synchronously, in the sender's thread, to every listener still attached when
// its turn comes. Attaches can be refused per topic, and every message is recorded.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hostapi/comring.h"
#include "simhost/Host.h"

namespace simhost {

class ComRing : public Service {
 public:
  explicit ComRing(Host& host);
  ~ComRing() override;

  struct Sent {
    std::string topic;
    int eventCode;
    void* eventData;
  };

  // Attaches to this topic answer 0 while refused.
  void refuseAttach(const std::string& topic, bool refuse = true);
  // Sends as the host does (for example "NT_Package_Scene"); same delivery as a plug-in's.
  void send(const std::string& topic, int eventCode, void* eventData);

  int listeners(const std::string& topic) const;
  bool isAttached(const std::string& topic, void* clientData) const;
  std::vector<Sent> sent() const;
  int refusedAttaches() const;
  // Detach calls that removed a listener.
  int detaches() const;
  // The port data handed to the listeners of a topic (null before the topic exists).
  void* port(const std::string& topic) const;

 private:
  struct Listener {
    void* data;
    RingEventFunc* callback;
  };
  struct Topic {
    std::string name;
    std::vector<Listener> listeners;
  };
  static ComRing* self();
  int attach(const char* topic, void* data, RingEventFunc* callback);
  void detach(const char* topic, void* data);
  void deliver(const std::string& topic, int eventCode, void* eventData);

  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Topic>> topics_;
  std::set<std::string> refused_;
  std::vector<Sent> sent_;
  int refusedAttaches_ = 0;
  int detaches_ = 0;
};

}  // namespace simhost
