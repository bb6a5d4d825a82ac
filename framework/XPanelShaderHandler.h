// A shader handler that owns an XPanel; the panel part goes first when it is destroyed.
#pragma once
#include "framework/ShaderHandler.h"
#include "framework/XPanelInterface.h"

namespace hkit {

class XPanelShaderHandler : public ShaderHandler, public XPanelInterface {
 public:
  explicit XPanelShaderHandler(const char* serverClass = nullptr, void* context = nullptr)
      : ShaderHandler(serverClass, context) {}
  ~XPanelShaderHandler() override = default;
};

}  // namespace hkit
