#include "framework/LWNode.h"

#include "framework/LightWave.h"

namespace hkit {

namespace {
// The shared pointer outlives the last release, so "found" is read from this handle's
// own count. Input-service handles are made on the interface thread only, so the count
// cannot move between the two reads.
template <class Name>
std::unique_ptr<genericGlobal> acquire(LWNodeInputFuncs** funcs) {
  using Holder = nGlobalBase<LWNodeInputFuncs, Name>;
  const std::int64_t before = Holder::usageCount();
  auto holder = std::make_unique<Holder>();
  *funcs = Holder::usageCount() > before ? holder->getGlobal() : nullptr;
  return holder;
}
}  // namespace

std::unique_ptr<genericGlobal> AcquireNodeInputFuncs(LWNodeInputFuncs** funcs) {
  return LightWave::Facts().useNodeInputFuncs2() ? acquire<inFuncs2>(funcs) : acquire<inFuncs>(funcs);
}

LWNodeInput::~LWNodeInput() {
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
  auto* input = new LWNodeInput(node, funcs, std::move(holder));
  if (funcs && funcs->create) input->setInput(funcs->create(node, type, name.c_str(), event));
  return input;
}

}  // namespace hkit
