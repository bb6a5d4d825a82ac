/*
 * Ties a node and its inputs to the node input service that fits the running host. The node and
 * each input acquire a handle of their own, so an input does not depend on its node's handle when
 * it evaluates or destroys its host input.
 */
#include "framework/LWNode.h"

#include "framework/LightWave.h"

namespace hkit {

namespace {
// "Found" is this handle's own lookup: the shared pointer may still hold what an
// earlier handle found.
template <class Name>
std::unique_ptr<genericGlobal> acquire(LWNodeInputFuncs** funcs) {
  using Holder = nGlobalBase<LWNodeInputFuncs, Name>;
  auto holder = std::make_unique<Holder>();
  *funcs = holder->counted() ? holder->getGlobal() : nullptr;
  // Returned as the common base so that both service names fit one return type. The caller keeps
  // it for as long as it uses the table.
  return holder;
}
}  // namespace

std::unique_ptr<genericGlobal> AcquireNodeInputFuncs(LWNodeInputFuncs** funcs) {
  return LightWave::Facts().useNodeInputFuncs2() ? acquire<inFuncs2>(funcs) : acquire<inFuncs>(funcs);
}

LWNodeInput::~LWNodeInput() {
  // Members are destroyed after this body, so holder_ still holds the service during the destroy
  // call.
  if (owns_ && input_ && funcs_ && funcs_->destroy) funcs_->destroy(node_, input_);
}

bool LWNodeInput::evaluate(const LWNodalAccess_t* access, void* dest) const {
  return input_ && funcs_ && funcs_->evaluate && funcs_->evaluate(input_, access, dest) != 0;
}

bool LWNodeInput::isConnected() const { return input_ && funcs_ && funcs_->check && funcs_->check(input_) != 0; }

LWNode::LWNode(HostNodeID id) : node(id) { inputHolder = AcquireNodeInputFuncs(&inputFuncs); }

LWNode::~LWNode() = default;

LWNodeInput* LWNode::addInput(ConnectionType type, const std::string& name, NodeInputEventFunc* event) {
  LWNodeInputFuncs* funcs = nullptr;
  std::unique_ptr<genericGlobal> holder = AcquireNodeInputFuncs(&funcs);
  // The handle moves into the input, while the local funcs pointer remains usable for the create
  // call below.
  auto* input = new LWNodeInput(node, funcs, std::move(holder));
  if (funcs && funcs->create) input->setInput(funcs->create(node, type, name.c_str(), event));
  return input;
}

}  // namespace hkit
