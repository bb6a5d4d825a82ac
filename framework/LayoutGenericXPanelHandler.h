// A Layout generic tool with an XPanel (none until the tool creates it); the panel is
// destroyed with the tool only when owned.
#pragma once
#include "framework/LayoutGenericHandler.h"
#include "framework/XPanelInterface.h"

namespace hkit {

class LayoutGenericXPanelHandler : public LayoutGenericHandler, public XPanelInterface {
 public:
  LayoutGenericXPanelHandler() = default;
  ~LayoutGenericXPanelHandler() override = default;
};

}  // namespace hkit
