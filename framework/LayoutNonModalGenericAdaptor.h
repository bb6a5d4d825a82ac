// Activation of a Layout generic tool class T: the one T is made on the first activation
// (never destroyed) and activated on this and every later one with the host's context.
// T has a constructor without arguments and a LayoutGenericHandler part. No version test.
#pragma once
#include "framework/AdaptorGuard.h"
#include "framework/LayoutGenericHandler.h"
#include "framework/LightWave.h"
#include "hostapi/module.h"

namespace hkit {

template <class T>
class LayoutNonModalGenericAdaptor {
 public:
  // Null until the first activation that made the tool; interface thread only.
  static inline T* plugin = nullptr;

  // A construction or activation that throws is reported and answers 4; a construction
  // that fails leaves plugin null, so the next activation tries again.
  static int Activate(int, GlobalLookupFunc* global, void* local, void*) noexcept {
    return guardedAction("LayoutNonModalGenericAdaptor::Activate", static_cast<int>(hostapi::kActivationFailed), [&] {
      SetSuperGlobal(global);
      if (!plugin) plugin = new T();
      static_cast<LayoutGenericHandler&>(*plugin).context = local;
      return plugin->Activate();
    });
  }
};

}  // namespace hkit
