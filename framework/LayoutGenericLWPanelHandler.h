// A Layout generic tool with a classic panel, destroyed with the tool.
#pragma once
#include "framework/LWPanel.h"
#include "framework/LayoutGenericHandler.h"

namespace hkit {

class LayoutGenericLWPanelHandler : public LayoutGenericHandler, public LWPanelInterface {
 public:
  LayoutGenericLWPanelHandler() = default;
  ~LayoutGenericLWPanelHandler() override = default;
};

}  // namespace hkit
