// Activation and evaluation callbacks of a node handler class T, accepting interface
// versions Min to Max. T is a NodeHandler. The record's flags entry is left as the host
// set it.
#pragma once
#include "framework/AdaptorGuard.h"
#include "framework/HandlerActivation.h"
#include "framework/LightWave.h"
#include "framework/RenderFailures.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T, int Min, int Max>
class NodeAdaptor {
 public:
  // local: the host's NodeHandlerRecord.
  static int Activate(int version, GlobalLookupFunc* global, void* local, void*) noexcept {
    if (version < Min || version > Max) return hostapi::kVersionRefused;
    if (!local) return hostapi::kLocalRefused;
    return guardedAction("NodeHandler::Activate", static_cast<int>(hostapi::kActivationFailed), [&] {
      SetSuperGlobal(global);
      auto* record = static_cast<NodeHandlerRecord*>(local);
      fillHandlerFuncs<T>(record);
      record->evaluate = &evaluate;
      record->customPreview = &customPreview;
      return static_cast<int>(hostapi::kActivated);
    });
  }

  // Render threads, several at once on one instance; no lock is added here. A failure
  // shows one box per render pass (RenderFailures).
  static void evaluate(HostInstance instance, LWNodalAccess* access, HostOutputID output, HostNodeValue value) noexcept {
    guardedRender(RenderCallback::NodeEvaluate, "NodeHandler::evaluate",
                  [&] { static_cast<T*>(instance)->Evaluate(access, output, value); });
  }

  static void customPreview(HostInstance instance, int width, int height) noexcept {
    guardedAction("NodeHandler::customPreview", [&] { static_cast<T*>(instance)->CustomPreview(width, height); });
  }
};

}  // namespace hkit
