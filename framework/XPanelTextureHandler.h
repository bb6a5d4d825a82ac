// A texture handler that owns an XPanel; the panel part goes first when it is destroyed.
#pragma once
#include "framework/TextureHandler.h"
#include "framework/XPanelInterface.h"

namespace hkit {

class XPanelTextureHandler : public TextureHandler, public XPanelInterface {
 public:
  explicit XPanelTextureHandler(const char* serverClass = nullptr, void* context = nullptr)
      : TextureHandler(serverClass, context) {}
  ~XPanelTextureHandler() override = default;
};

}  // namespace hkit
