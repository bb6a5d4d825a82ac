// Holders of the node output and node utility services. A node output holder that owns
// its host output destroys it when it goes.
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/nodes.h"

HKIT_GLOBAL_NAME(LWNodeOutputFuncs, LWNODEOUTPUTFUNCS_GLOBAL);
HKIT_GLOBAL_NAME(LWNodeUtilityFuncs, LWNODEUTILITYFUNCS_GLOBAL);

namespace hkit {

class LWNodeOutput : private GlobalBase<LWNodeOutputFuncs> {
 public:
  LWNodeOutput(NodeID node = nullptr, NodeOutputID output = nullptr, bool owns = false)
      : node_(node), output_(output), owns_(owns) {}
  LWNodeOutput(const LWNodeOutput&) = delete;
  LWNodeOutput& operator=(const LWNodeOutput&) = delete;
  ~LWNodeOutput() override {
    if (LWNodeOutputFuncs* f = getGlobal(); owns_ && output_ && f && f->destroy) f->destroy(node_, output_);
  }

  using GlobalBase<LWNodeOutputFuncs>::available;
  using GlobalBase<LWNodeOutputFuncs>::getGlobal;

  NodeID node() const { return node_; }
  NodeOutputID output() const { return output_; }
  bool owns() const { return owns_; }

 protected:
  NodeID node_;
  NodeOutputID output_;
  bool owns_;
};

class LWNodeUtility : private GlobalBase<LWNodeUtilityFuncs> {
 public:
  using GlobalBase<LWNodeUtilityFuncs>::available;
  using GlobalBase<LWNodeUtilityFuncs>::getGlobal;
};

}  // namespace hkit
