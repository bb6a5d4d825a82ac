// Render callbacks of a handler class T (Init, Cleanup, NewTime of RenderHandler).
#pragma once
#include <string>

#include "framework/AdaptorGuard.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T>
class RenderAdaptor {
 public:
  static LWError Init(LWInstance instance, int mode) noexcept {
    static thread_local std::string text;
    return guardedErrorText(text, [&]() -> const char* { return static_cast<T*>(instance)->Init(mode); });
  }

  static void Cleanup(LWInstance instance) noexcept {
    guardedAction("Render::Cleanup", [&] { static_cast<T*>(instance)->Cleanup(); });
  }

  static LWError NewTime(LWInstance instance, LWFrame frame, LWTime time) noexcept {
    static thread_local std::string text;
    return guardedErrorText(text,
                            [&]() -> const char* { return static_cast<T*>(instance)->NewTime(frame, time); });
  }

  static void Fill(LWRenderFuncs* rend) {
    rend->init = &Init;
    rend->cleanup = &Cleanup;
    rend->newTime = &NewTime;
  }
};

}  // namespace hkit
