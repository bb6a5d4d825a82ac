/*
 * Keeps listeners by topic and passes messages to them. The module calls plain functions in one
 * static table; they look up the current ring through self() on each call, so without one attach
 * answers 0 and the other two do nothing. Messages from the table and from send() meet in
 * deliver(). mutex_ guards the topics, the refusals, the message record and the counters, but is
 * not held while a listener runs. The constructor fills the table before it registers the instance
 * and provides the table to the host.
 */
#include "simhost/ComRing.h"

#include <algorithm>
#include <atomic>

namespace simhost {

namespace {
// Static storage: the module may keep the pointer beyond one host's life.
LWComRing table_{};
std::string str(const char* s) { return s ? s : ""; }
}  // namespace

ComRing* ComRing::self() { return LiveInstances<ComRing>::current(); }

ComRing::ComRing(Host& host) {
  table_.attach = [](const char* topic, void* data, RingEventFunc* cb) {
    ComRing* r = self();
    return r ? r->attach(topic, data, cb) : 0;
  };
  table_.detach = [](const char* topic, void* data) {
    if (ComRing* r = self()) r->detach(topic, data);
  };
  table_.message = [](const char* topic, int code, void* data) {
    if (ComRing* r = self()) r->deliver(str(topic), code, data);
  };
  LiveInstances<ComRing>::add(this);
  host.provide(hostapi::kComRingGlobal, &table_);
}

ComRing::~ComRing() {
  LiveInstances<ComRing>::remove(this);
}

int ComRing::attach(const char* topic, void* data, RingEventFunc* callback) {
  std::lock_guard<std::mutex> g(mutex_);
  const std::string name = str(topic);
  // An empty or null topic, a null callback and a refused topic all count as refused attaches.
  // Refusing a topic leaves listeners attached earlier in place.
  if (name.empty() || !callback || refused_.count(name)) {
    ++refusedAttaches_;
    return 0;
  }
  auto& t = topics_[name];
  // Topics are held by pointer and stay in the map once created, so the port given to listeners
  // keeps its address even after the last one detaches.
  if (!t) t = std::make_unique<Topic>(Topic{name, {}});
  t->listeners.push_back({data, callback});
  return 1;
}

void ComRing::detach(const char* topic, void* data) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = topics_.find(str(topic));
  if (it == topics_.end()) return;
  auto& ls = it->second->listeners;
  // Matches on data alone and removes one entry, the earliest. A listener attached twice with the
  // same data needs two detaches.
  auto l = std::find_if(ls.begin(), ls.end(), [&](const Listener& x) { return x.data == data; });
  if (l != ls.end()) {
    ls.erase(l);
    ++detaches_;
  }
}

void ComRing::deliver(const std::string& topic, int eventCode, void* eventData) {
  std::vector<Listener> snapshot;
  Topic* port = nullptr;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Recorded before the topic lookup, so messages that nobody listens to appear in sent() as
    // well.
    sent_.push_back({topic, eventCode, eventData});
    auto it = topics_.find(topic);
    if (it == topics_.end()) return;
    port = it->second.get();
    snapshot = port->listeners;
  }
  // Called without the lock, so a listener may attach, detach or send in turn; one that
  // was detached meanwhile is skipped.
  for (const Listener& l : snapshot) {
    bool still = false;
    {
      std::lock_guard<std::mutex> g(mutex_);
      // Checked again before each call, because an earlier listener in this loop may have detached
      // a later one. Listeners attached during delivery are not in the snapshot and first hear the
      // next message.
      still = std::any_of(port->listeners.begin(), port->listeners.end(),
                          [&](const Listener& x) { return x.data == l.data && x.callback == l.callback; });
    }
    if (still) l.callback(l.data, port, eventCode, eventData);
  }
}

void ComRing::refuseAttach(const std::string& topic, bool refuse) {
  std::lock_guard<std::mutex> g(mutex_);
  if (refuse)
    refused_.insert(topic);
  else
    refused_.erase(topic);
}

void ComRing::send(const std::string& topic, int eventCode, void* eventData) { deliver(topic, eventCode, eventData); }

int ComRing::listeners(const std::string& topic) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = topics_.find(topic);
  return it == topics_.end() ? 0 : static_cast<int>(it->second->listeners.size());
}

bool ComRing::isAttached(const std::string& topic, void* clientData) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = topics_.find(topic);
  if (it == topics_.end()) return false;
  const auto& ls = it->second->listeners;
  return std::any_of(ls.begin(), ls.end(), [&](const Listener& x) { return x.data == clientData; });
}

std::vector<ComRing::Sent> ComRing::sent() const {
  std::lock_guard<std::mutex> g(mutex_);
  return sent_;
}

int ComRing::refusedAttaches() const {
  std::lock_guard<std::mutex> g(mutex_);
  return refusedAttaches_;
}

int ComRing::detaches() const {
  std::lock_guard<std::mutex> g(mutex_);
  return detaches_;
}

void* ComRing::port(const std::string& topic) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = topics_.find(topic);
  return it == topics_.end() ? nullptr : it->second.get();
}

SIMHOST_SERVICE(ComRing);

}  // namespace simhost
