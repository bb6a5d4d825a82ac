// Activation and evaluation callbacks of a shader handler class T, accepting interface
// versions Min to Max. T is a ShaderHandler.
#pragma once
#include "framework/AdaptorGuard.h"
#include "framework/HandlerActivation.h"
#include "framework/LightWave.h"
#include "framework/RenderFailures.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T, int Min, int Max>
class ShaderAdaptor {
 public:
  // local: the host's ShaderHandlerRecord.
  static int Activate(int version, GlobalLookupFunc* global, void* local, void*) noexcept {
    if (version < Min || version > Max) return hostapi::kVersionRefused;
    if (!local) return hostapi::kLocalRefused;
    return guardedAction("ShaderAdaptor::Activate", static_cast<int>(hostapi::kActivationFailed), [&] {
      SetSuperGlobal(global);
      auto* record = static_cast<ShaderHandlerRecord*>(local);
      fillHandlerFuncs<T>(record);
      record->evaluate = &Evaluate;
      record->flags = &Flags;
      return static_cast<int>(hostapi::kActivated);
    });
  }

  // Render threads, several at once on one instance; no lock is added here. A failure
  // shows one box per render pass (RenderFailures).
  static void Evaluate(HostInstance instance, LWShaderAccess* access) noexcept {
    guardedRender(RenderCallback::ShaderEvaluate, "ShaderHandler::Evaluate",
                  [&] { static_cast<T*>(instance)->Evaluate(access); });
  }

  static unsigned int Flags(HostInstance instance) noexcept {
    return guardedAction("ShaderHandler::Flags", 0u, [&] { return static_cast<T*>(instance)->Flags(); });
  }
};

}  // namespace hkit
