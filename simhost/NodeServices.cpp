#include "simhost/NodeServices.h"

#include <atomic>

namespace simhost {

namespace {
// Static storage: the module may keep the pointers beyond one host's life.
LWNodeOutputFuncs outputs_{};
LWNodeUtilityFuncs utility_{};
std::atomic<NodeServices*> instance{nullptr};
}

NodeServices* NodeServices::self() { return instance.load(); }

NodeServices::NodeServices(Host& host) {
  outputs_.create = [](NodeID node, int type, const char* name) -> NodeOutputID {
    NodeServices* s = self();
    if (!s) return nullptr;
    auto* o = new Output{node, type, name ? name : ""};
    std::lock_guard<std::mutex> g(s->mutex_);
    s->live_.insert(o);
    return reinterpret_cast<NodeOutputID>(o);
  };
  outputs_.destroy = [](NodeID, NodeOutputID out) {
    NodeServices* s = self();
    if (!s || !out) return;
    auto* o = reinterpret_cast<Output*>(out);
    std::lock_guard<std::mutex> g(s->mutex_);
    if (s->live_.erase(o)) {
      delete o;
      ++s->destroyed_;
    }
  };
  instance.store(this);
  host.provide(LWNODEOUTPUTFUNCS_GLOBAL, &outputs_);
  host.provide(LWNODEUTILITYFUNCS_GLOBAL, &utility_);
}

NodeServices::~NodeServices() {
  NodeServices* me = this;
  instance.compare_exchange_strong(me, nullptr);
  for (Output* o : live_) delete o;
}

std::vector<NodeServices::Output> NodeServices::liveOutputs() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<Output> out;
  for (const Output* o : live_) out.push_back(*o);
  return out;
}

int NodeServices::destroyed() const {
  std::lock_guard<std::mutex> g(mutex_);
  return destroyed_;
}

SIMHOST_SERVICE(NodeServices);

}  // namespace simhost
