// The wrapper of one host node: holds "NodeFuncs", "NodeOutputFuncs" and the node input
// service of the running host ("NodeInputFuncs" up to 9.4, "NodeInputFuncs 2" from 9.5),
// and makes the node's inputs.
#pragma once
#include <memory>
#include <string>

#include "framework/GlobalBase.h"
#include "framework/LWNodeOutput.h"
#include "hostapi/nodes.h"

HKIT_GLOBAL_NAME(LWNodeFuncs, hostapi::kNodeFuncsGlobal);

namespace hkit {

// Names of the two node input services, over one service type.
struct inFuncs {
  static constexpr const char* value = hostapi::kNodeInputGlobal;
};
struct inFuncs2 {
  static constexpr const char* value = hostapi::kNodeInput2Global;
};

// Acquires the node input service the running host offers, through a new handle that
// the caller owns; *funcs receives the table (null when the host has none).
std::unique_ptr<genericGlobal> AcquireNodeInputFuncs(LWNodeInputFuncs** funcs);

// One input of a node, as addInput made it. Owns the handle on the input service; when
// it owns the host input, destroys it when it goes.
class LWNodeInput {
 public:
  LWNodeInput(HostNodeID node, LWNodeInputFuncs* funcs, std::unique_ptr<genericGlobal> holder)
      : funcs_(funcs), holder_(std::move(holder)), node_(node) {}
  LWNodeInput(const LWNodeInput&) = delete;
  LWNodeInput& operator=(const LWNodeInput&) = delete;
  ~LWNodeInput();

  // The connected value into dest (see LWNodeInputFuncs::evaluate); false, dest
  // untouched, when nothing is connected or there is no host input.
  bool evaluate(const LWNodalAccess_t* access, void* dest) const;
  bool isConnected() const;

  LWNodeInputFuncs* getFuncs() const { return funcs_; }
  HostNodeID getNode() const { return node_; }
  HostInputID getInput() const { return input_; }
  bool owns() const { return owns_; }
  void setInput(HostInputID input) { input_ = input; }
  void setOwns(bool owns) { owns_ = owns; }

 private:
  LWNodeInputFuncs* funcs_;
  std::unique_ptr<genericGlobal> holder_;
  HostNodeID node_;
  HostInputID input_ = nullptr;
  bool owns_ = true;
};

class NodeInputHelper {
 public:
  virtual ~NodeInputHelper() = default;
  // A new input of the node; the caller owns it.
  virtual LWNodeInput* addInput(ConnectionType type, const std::string& name, NodeInputEventFunc* event) = 0;
};

class LWNode : private GlobalBase<LWNodeFuncs>, public NodeInputHelper {
 public:
  explicit LWNode(HostNodeID node = nullptr);
  LWNode(const LWNode&) = delete;
  // Each node keeps its own host node and services.
  LWNode& operator=(const LWNode&) { return *this; }
  ~LWNode() override;

  bool available() const override { return GlobalBase<LWNodeFuncs>::available(); }
  LWNodeFuncs* getGlobal() const override { return GlobalBase<LWNodeFuncs>::getGlobal(); }

  // Makes the host input through the input service's create entry. Without a service
  // the record has no host input.
  LWNodeInput* addInput(ConnectionType type, const std::string& name, NodeInputEventFunc* event) override;

  HostNodeID getNode() const { return node; }
  void setNode(HostNodeID id) { node = id; }
  LWNodeInputFuncs* getInputFuncs() const { return inputFuncs; }
  LWNodeOutputFuncs* getOutputFuncs() const { return outputFuncs.getGlobal(); }

 protected:
  HostNodeID node;
  // Acquired in this order after "NodeFuncs", given back in the reverse order.
  GlobalBase<LWNodeOutputFuncs> outputFuncs;
  LWNodeInputFuncs* inputFuncs = nullptr;
  std::unique_ptr<genericGlobal> inputHolder;
};

}  // namespace hkit
