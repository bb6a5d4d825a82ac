// Render callbacks of a handler class T (Init, Cleanup, NewTime of RenderHandler).
#pragma once
#include <string>

#include "framework/AdaptorGuard.h"
#include "framework/RenderFailures.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T>
class RenderAdaptor {
 public:
  // Init and NewTime start a new render pass for the failure boxes of evaluation.
  static HostErrorText Init(HostInstance instance, int mode) noexcept {
    RenderFailures::NextPass();
    static thread_local std::string text;
    return guardedErrorText(text, [&]() -> const char* { return static_cast<T*>(instance)->Init(mode); });
  }

  static void Cleanup(HostInstance instance) noexcept {
    guardedAction("Render::Cleanup", [&] { static_cast<T*>(instance)->Cleanup(); });
  }

  static HostErrorText NewTime(HostInstance instance, HostFrame frame, HostTime time) noexcept {
    RenderFailures::NextPass();
    static thread_local std::string text;
    return guardedErrorText(text,
                            [&]() -> const char* { return static_cast<T*>(instance)->NewTime(frame, time); });
  }

  static void Fill(RenderFunctions* rend) {
    rend->init = &Init;
    rend->cleanup = &Cleanup;
    rend->newTime = &NewTime;
  }
};

}  // namespace hkit
