// Base of surface-shader handlers: instance, item and render parts, the host context
// (the surface) and the evaluation the shader adaptor calls on render threads.
#pragma once
#include "framework/InstanceHandler.h"
#include "framework/ItemHandler.h"
#include "framework/RenderHandler.h"
#include "hostapi/handlers.h"

namespace hkit {

class ShaderHandler : public InstanceHandler, public virtual ItemHandler, public virtual RenderHandler {
 public:
  explicit ShaderHandler(const char* serverClass = nullptr, void* context = nullptr)
      : InstanceHandler(serverClass), context(context) {}
  ~ShaderHandler() override = default;

  // Runs on several render threads at once; writes only into the sample.
  virtual void Evaluate(LWShaderAccess* access) = 0;
  virtual unsigned int Flags() { return 0; }

  void* getContext() const { return context; }

 protected:
  void* context;
};

}  // namespace hkit
