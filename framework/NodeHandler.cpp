#include "framework/NodeHandler.h"

#include "framework/CallbackGuard.h"

namespace hkit {

namespace {
// The input callback the next NodeHandler made on this thread takes (null: the plain one).
thread_local NodeInputEventFunc* pendingInputEvent = nullptr;
}  // namespace

NodeHandler::ConstructionScope::ConstructionScope(NodeInputEventFunc* callback) : previous_(pendingInputEvent) {
  pendingInputEvent = callback;
}

NodeHandler::ConstructionScope::~ConstructionScope() { pendingInputEvent = previous_; }

// Taken once: a node handler that the instance builds inside its own construction keeps
// the plain callback.
NodeHandler::NodeHandler(void* node)
    : InstanceHandler(hostapi::kNodeHandlerClass),
      LWNode(static_cast<HostNodeID>(node)),
      inputEvent_(pendingInputEvent ? pendingInputEvent : &CB_NodeInputEvent) {
  pendingInputEvent = nullptr;
}

int NodeHandler::NodeInputEvent(void*, LWNodalEvent event, ConnectionType) {
  if (event == hostapi::kInputConnected || event == hostapi::kInputSourceGone) UpdateInstance();
  return 1;
}

int NodeHandler::CB_NodeInputEvent(void* data, HostInputID input, LWNodalEvent event, ConnectionType type) {
  return dispatchInputEvent(static_cast<NodeHandler*>(data), input, event, type);
}

int NodeHandler::dispatchInputEvent(NodeHandler* handler, HostInputID input, LWNodalEvent event,
                                    ConnectionType type) {
  if (!handler) return 0;
  // Called from the host's C code: a throwing handler is reported, not unwound into it.
  return guardedAction("NodeHandler::NodeInputEvent", 1, [&] { return handler->NodeInputEvent(input, event, type); });
}

}  // namespace hkit
