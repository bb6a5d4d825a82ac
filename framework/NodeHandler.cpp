#include "framework/NodeHandler.h"

#include "framework/CallbackGuard.h"

namespace hkit {

int NodeHandler::NodeInputEvent(void*, LWNodalEvent event, ConnectionType) {
  if (event == hostapi::kInputConnected || event == hostapi::kInputSourceGone) UpdateInstance();
  return 1;
}

int NodeHandler::CB_NodeInputEvent(void* data, HostInputID input, LWNodalEvent event, ConnectionType type) {
  if (!data) return 0;
  // Called from the host's C code: a throwing handler is reported, not unwound into it.
  return guardedAction("NodeHandler::NodeInputEvent", 1,
                       [&] { return static_cast<NodeHandler*>(data)->NodeInputEvent(input, event, type); });
}

}  // namespace hkit
