// Activation and evaluation callbacks of a texture handler class T, accepting interface
// versions Min to Max. T is a TextureHandler.
#pragma once
#include "framework/AdaptorGuard.h"
#include "framework/HandlerActivation.h"
#include "framework/LightWave.h"
#include "framework/RenderFailures.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T, int Min, int Max>
class TextureAdaptor {
 public:
  // local: the host's TextureHandlerRecord.
  static int Activate(int version, GlobalLookupFunc* global, void* local, void*) noexcept {
    if (version < Min || version > Max) return hostapi::kVersionRefused;
    if (!local) return hostapi::kLocalRefused;
    return guardedAction("TextureAdaptor::Activate", static_cast<int>(hostapi::kActivationFailed), [&] {
      SetSuperGlobal(global);
      auto* record = static_cast<TextureHandlerRecord*>(local);
      fillHandlerFuncs<T>(record);
      record->evaluate = &Evaluate;
      record->flags = &Flags;
      return static_cast<int>(hostapi::kActivated);
    });
  }

  // Render threads, several at once on one instance; no lock is added here. A failure
  // shows one box per render pass (RenderFailures).
  static double Evaluate(HostInstance instance, LWTextureAccess* access) noexcept {
    return guardedRender(RenderCallback::TextureEvaluate, "TextureHandler::Evaluate", 0.0,
                         [&] { return static_cast<T*>(instance)->Evaluate(access); });
  }

  static unsigned int Flags(HostInstance instance) noexcept {
    return guardedAction("TextureHandler::Flags", 0u, [&] { return static_cast<T*>(instance)->Flags(); });
  }
};

}  // namespace hkit
