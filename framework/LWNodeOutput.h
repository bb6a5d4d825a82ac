// Holders of the node output and node utility services. A node output holder that owns
// its host output destroys it when it goes.
#pragma once
#include <string>

#include "framework/GlobalBase.h"
#include "hostapi/nodes.h"

HKIT_GLOBAL_NAME(LWNodeOutputFuncs, hostapi::kNodeOutputGlobal);
HKIT_GLOBAL_NAME(LWNodeUtilityFuncs, hostapi::kNodeUtilityGlobal);

namespace hkit {

class LWNodeOutput : private GlobalBase<LWNodeOutputFuncs> {
 public:
  LWNodeOutput(HostNodeID node = nullptr, HostOutputID output = nullptr, bool owns = false)
      : node_(node), output_(output), owns_(owns) {}
  // Creates an output of that connection type and name on the node and owns it; without
  // the service there is no host output.
  LWNodeOutput(HostNodeID node, ConnectionType type, const std::string& name) : node_(node), output_(nullptr), owns_(true) {
    if (LWNodeOutputFuncs* f = getGlobal(); f && f->create) output_ = f->create(node, type, name.c_str());
  }
  LWNodeOutput(const LWNodeOutput&) = delete;
  LWNodeOutput& operator=(const LWNodeOutput&) = delete;
  ~LWNodeOutput() override {
    if (LWNodeOutputFuncs* f = getGlobal(); owns_ && output_ && f && f->destroy) f->destroy(node_, output_);
  }

  using GlobalBase<LWNodeOutputFuncs>::available;
  using GlobalBase<LWNodeOutputFuncs>::getGlobal;

  HostNodeID node() const { return node_; }
  HostOutputID output() const { return output_; }
  bool owns() const { return owns_; }

 protected:
  HostNodeID node_;
  HostOutputID output_;
  bool owns_;
};

class LWNodeUtility : private GlobalBase<LWNodeUtilityFuncs> {
 public:
  using GlobalBase<LWNodeUtilityFuncs>::available;
  using GlobalBase<LWNodeUtilityFuncs>::getGlobal;
};

}  // namespace hkit
