// Base of Node Editor handlers: instance, item and render parts and the host node. The
// host hands the instance pointer that the create callback returned to the input
// callbacks, so node classes keep NodeHandler as their first base: that pointer is then
// the NodeHandler.
#pragma once
#include <string>

#include "framework/InstanceHandler.h"
#include "framework/ItemHandler.h"
#include "framework/LWNode.h"
#include "framework/RenderHandler.h"
#include "hostapi/handlers.h"

namespace hkit {

class NodeHandler : public InstanceHandler, public virtual ItemHandler, public virtual RenderHandler, public LWNode {
 public:
  // node: the host node, the create callback's context.
  explicit NodeHandler(void* node = nullptr) : InstanceHandler(hostapi::kNodeHandlerClass), LWNode(static_cast<HostNodeID>(node)) {}
  ~NodeHandler() override = default;

  // Connect (0) and source-gone (2) events ask the host to refresh the instance; 1 always.
  virtual int NodeInputEvent(void* input, LWNodalEvent event, ConnectionType type);
  // Runs on several render threads at once; the default writes nothing.
  virtual void Evaluate(LWNodalAccess*, HostOutputID, HostNodeValue) {}
  virtual void CustomPreview(int, int) {}
  virtual unsigned int Flags() { return 0; }

  // The host's input callback: data is the instance.
  static int CB_NodeInputEvent(void* data, HostInputID input, LWNodalEvent event, ConnectionType type);

  // A scalar input with the standard input callback; the caller owns it.
  LWNodeInput* addScalarInput(const std::string& name) {
    return addInput(hostapi::kScalarConnection, name, &CB_NodeInputEvent);
  }
};

}  // namespace hkit
