#include "framework/NodeHandler.h"

#include "framework/CallbackGuard.h"

namespace hkit {

int NodeHandler::NodeInputEvent(void*, LWNodalEvent event, ConnectionType) {
  if (event == LWNODE_INPUT_CONNECT || event == LWNODE_INPUT_SOURCE_GONE) UpdateInstance();
  return 1;
}

int NodeHandler::CB_NodeInputEvent(void* data, NodeInputID input, LWNodalEvent event, ConnectionType type) {
  if (!data) return 0;
  // Called from the host's C code: a throwing handler is reported, not unwound into it.
  return guardedAction("NodeHandler::NodeInputEvent", 1,
                       [&] { return static_cast<NodeHandler*>(data)->NodeInputEvent(input, event, type); });
}

}  // namespace hkit
