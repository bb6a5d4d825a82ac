/*
 * Keeps a panel and its node in step: input events refresh the panel before the base handler runs,
 * and panel edits update the preview or the instance.
 */
#include "framework/XPanelNodeHandler.h"

namespace hkit {

int XPanelNodeHandler::NodeInputEvent(void* input, LWNodalEvent event, ConnectionType type) {
  if (getXPanel()) getXPanel().Refresh();
  return NodeHandler::NodeInputEvent(input, event, type);
}

void XPanelNodeHandler::ChangeNotify(LWXPanelID, unsigned int, unsigned int, int event) {
  if (event == hostapi::kChangeTrack) {
    // Skipped when the host offers no preview function.
    if (LWNodeFuncs* f = LWNode::getGlobal(); f && f->updatePreview) f->updatePreview(getNode());
  } else if (event == hostapi::kChangeValue || event == hostapi::kChangeHit) {
    UpdateInstance();
  }
}

}  // namespace hkit
