// Base of texture-layer handlers: instance, item and render parts, the host context (the
// texture layer) and the evaluation the texture adaptor calls on render threads.
#pragma once
#include "framework/InstanceHandler.h"
#include "framework/ItemHandler.h"
#include "framework/RenderHandler.h"
#include "hostapi/handlers.h"

namespace hkit {

// The item and render parts are virtual so that a server's other bases share them.
class TextureHandler : public InstanceHandler, public virtual ItemHandler, public virtual RenderHandler {
 public:
  explicit TextureHandler(const char* serverClass = nullptr, void* context = nullptr)
      : InstanceHandler(serverClass), context(context) {}
  ~TextureHandler() override = default;

  // Runs on several render threads at once; the default touches no state.
  virtual double Evaluate(LWTextureAccess*) { return 0.0; }
  virtual unsigned int Flags() { return 0; }

  void* getContext() const { return context; }

 protected:
  void* context;
};

}  // namespace hkit
