// Base of Node Editor handlers: instance, item and render parts and the host node. The
// host hands the instance pointer that the create callback returned (a T*, for the class
// T the instance adaptor creates) to the input callbacks; the callbacks that the node's
// inputs get know T, so NodeHandler may sit anywhere among T's bases.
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
  explicit NodeHandler(void* node = nullptr);
  ~NodeHandler() override = default;

  // Connect (0) and source-gone (2) events ask the host to refresh the instance; 1 always.
  virtual int NodeInputEvent(void* input, LWNodalEvent event, ConnectionType type);
  // Runs on several render threads at once; the default writes nothing.
  virtual void Evaluate(LWNodalAccess*, HostOutputID, HostNodeValue) {}
  virtual void CustomPreview(int, int) {}
  virtual unsigned int Flags() { return 0; }

  // The host's input callback for an instance that the host knows as a T*: data is that
  // pointer, converted back with T known.
  template <class T>
  static int InputEventOf(void* data, HostInputID input, LWNodalEvent event, ConnectionType type) {
    return dispatchInputEvent(data ? static_cast<NodeHandler*>(static_cast<T*>(data)) : nullptr, input, event, type);
  }
  // The same for an instance that the host knows as its NodeHandler (one made without
  // the instance adaptor).
  static int CB_NodeInputEvent(void* data, HostInputID input, LWNodalEvent event, ConnectionType type);

  // The input callback this node's inputs get: the one of the class the instance adaptor
  // created, CB_NodeInputEvent otherwise.
  NodeInputEventFunc* inputEventCallback() const { return inputEvent_; }

  // A scalar input with the node's input callback; the caller owns it.
  LWNodeInput* addScalarInput(const std::string& name) {
    return addInput(hostapi::kScalarConnection, name, inputEvent_);
  }

  // While it lives, the next NodeHandler constructed on this thread takes the input
  // callback of T. The instance adaptor holds one around `new T`.
  class ConstructionScope {
   public:
    explicit ConstructionScope(NodeInputEventFunc* callback);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

   private:
    NodeInputEventFunc* previous_;
  };
  template <class T>
  static ConstructionScope constructingAs() {
    return ConstructionScope(&InputEventOf<T>);
  }

 private:
  static int dispatchInputEvent(NodeHandler* handler, HostInputID input, LWNodalEvent event, ConnectionType type);

  NodeInputEventFunc* inputEvent_;
};

}  // namespace hkit
