// A node handler that owns an XPanel: input events refresh the open panel first (so
// controls mirrored by inputs follow their connections), and the panel's change notices
// reach the host's node preview and instance update.
#pragma once
#include "framework/NodeHandler.h"
#include "framework/XPanelInterface.h"

namespace hkit {

class XPanelNodeHandler : public NodeHandler, public XPanelInterface {
 public:
  // node: the host node, the create callback's context.
  explicit XPanelNodeHandler(void* node = nullptr) : NodeHandler(node) {}
  ~XPanelNodeHandler() override = default;

  int NodeInputEvent(void* input, LWNodalEvent event, ConnectionType type) override;
  // Event 1 redraws the node's preview; events 2 and 3 ask for an instance update.
  void ChangeNotify(LWXPanelID panel, unsigned int cid, unsigned int vid, int event) override;
};

}  // namespace hkit
