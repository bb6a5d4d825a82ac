// Instance callbacks of a handler class T: create, destroy, copy, load, save and the
// description line, each reaching T's operations without letting an exception out.
// T provides T(void* priv, void* context, const char** error), a virtual destructor that
// does not throw, assignment from T, Load/Save (Storeable) and DescLn() (InstanceHandler);
// a Teardown() it has (InstanceHandler) runs before every deletion, inside the guard.
#pragma once
#include <memory>
#include <string>

#include "framework/AdaptorGuard.h"
#include "framework/LoadState.h"
#include "framework/SaveState.h"
#include "hostapi/handlers.h"

namespace hkit {

template <class T>
class InstanceAdaptor {
 public:
  // A constructor that leaves the message empty makes the instance; a non-empty message
  // refuses it: the object is destroyed and the host gets that text. An exception makes
  // no instance either and its message is the text.
  static HostInstance Create(void* priv, void* context, HostErrorText* error) noexcept {
    static thread_local std::string text;
    try {
      const char* message = "";
      T* object = nullptr;
      {
        [[maybe_unused]] auto scope = constructionScope<T>();
        object = new T(priv, context, &message);
      }
      if (message && *message) {
        // The text may live in the object: keep a copy before it goes.
        const char* kept = keepErrorText(text, message);
        std::unique_ptr<T> refused(object);
        teardown(*refused);  // an exception here is the text instead; the object goes either way
        if (error) *error = kept;
        return nullptr;
      }
      return static_cast<HostInstance>(object);
    } catch (const std::exception& e) {
      const char* kept = keepErrorText(text, e.what());
      if (error) *error = kept;
    } catch (...) {
      const char* kept = keepErrorText(text, "unknown exception");
      if (error) *error = kept;
    }
    return nullptr;
  }

  static void Destroy(HostInstance instance) noexcept {
    if (!instance) return;
    T* object = static_cast<T*>(instance);
    guardedAction("Instance::Destroy", [&] { teardown(*object); });
    delete object;
  }

  static HostErrorText Copy(HostInstance to, HostInstance from) noexcept {
    static thread_local std::string text;
    return guardedErrorText(text, [&]() -> const char* {
      *static_cast<T*>(to) = *static_cast<const T*>(from);
      return nullptr;
    });
  }

  static HostErrorText Load(HostInstance instance, const LWLoadState* state) noexcept {
    static thread_local std::string text;
    return guardedErrorText(text, [&]() -> const char* {
      LoadState ls(state);
      return static_cast<T*>(instance)->Load(ls);
    });
  }

  static HostErrorText Save(HostInstance instance, const LWSaveState* state) noexcept {
    static thread_local std::string text;
    return guardedErrorText(text, [&]() -> const char* {
      SaveState ss(state);
      return static_cast<T*>(instance)->Save(ss);
    });
  }

  static const char* DescLn(HostInstance instance) noexcept {
    static thread_local std::string text;
    return guardedErrorText(text, [&]() -> const char* { return static_cast<T*>(instance)->DescLn(); });
  }

  // Runs T's fallible teardown, when it has one.
  static void teardown(T& object) {
    if constexpr (requires { object.Teardown(); }) object.Teardown();
  }

  // What T needs set up on this thread while it is constructed (node handlers: the input
  // callback that knows T); nothing for other classes.
  template <class U>
  static auto constructionScope() {
    if constexpr (requires { U::template constructingAs<U>(); })
      return U::template constructingAs<U>();
    else
      return 0;
  }

  // Fills the host's instance record.
  static void Fill(InstanceFunctions* inst) {
    inst->priv = nullptr;
    inst->create = &Create;
    inst->destroy = &Destroy;
    inst->copy = &Copy;
    inst->load = &Load;
    inst->save = &Save;
    inst->descriptionLine = &DescLn;
  }
};

}  // namespace hkit
