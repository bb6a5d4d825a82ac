// Failures of the callbacks that render threads run (texture, shader and node
// evaluation): a sample that throws shows the error box once per kind of callback and
// render pass, and the others of that pass are only counted, so a failing layer does not
// raise one box per sample from every render thread. A pass starts at every init and new
// time the host sends any instance (interface thread); lock-free on the render threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>

#include "framework/CallbackGuard.h"

namespace hkit {

enum class RenderCallback { TextureEvaluate, ShaderEvaluate, NodeEvaluate, kCount };

class RenderFailures {
 public:
  // A new render pass: the next failure of each kind shows its box again.
  static void NextPass() { pass().fetch_add(1, std::memory_order_relaxed); }

  // Shows the box for the first failure of this kind in this pass, counts the others.
  static void Report(RenderCallback kind, const char* where, const char* what) noexcept {
    Slot& s = slot(kind);
    const std::uint64_t now = pass().load(std::memory_order_relaxed);
    if (s.shownInPass.exchange(now, std::memory_order_relaxed) != now)
      reportCallbackException(where, what);
    else
      s.unshown.fetch_add(1, std::memory_order_relaxed);
  }

  // Failures of this kind that showed no box (since the process began).
  static std::uint64_t Unshown(RenderCallback kind) { return slot(kind).unshown.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    std::atomic<std::uint64_t> shownInPass{~std::uint64_t{0}};
    std::atomic<std::uint64_t> unshown{0};
  };
  static std::atomic<std::uint64_t>& pass() {
    static std::atomic<std::uint64_t> p{0};
    return p;
  }
  static Slot& slot(RenderCallback kind) {
    static Slot slots[static_cast<int>(RenderCallback::kCount)];
    return slots[static_cast<int>(kind)];
  }
};

// Runs a render callback's work; an exception is reported once per kind and pass and the
// callback answers `neutral`.
template <class R, class F>
R guardedRender(RenderCallback kind, const char* where, R neutral, F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    RenderFailures::Report(kind, where, e.what());
  } catch (...) {
    RenderFailures::Report(kind, where, "unknown exception");
  }
  return neutral;
}

template <class F>
void guardedRender(RenderCallback kind, const char* where, F&& f) noexcept {
  guardedRender(kind, where, 0, [&] {
    f();
    return 0;
  });
}

}  // namespace hkit
