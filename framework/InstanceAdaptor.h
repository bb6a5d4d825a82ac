// Instance callbacks of a handler class T: create, destroy, copy, load, save and the
// description line, each reaching T's operations without letting an exception out.
// T provides T(void* priv, void* context, const char** error), a virtual destructor,
// assignment from T, Load/Save (Storeable) and DescLn() (InstanceHandler).
#pragma once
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
    T* object = nullptr;
    try {
      const char* message = "";
      object = new T(priv, context, &message);
      if (message && *message) {
        // The text may live in the object: keep a copy before it goes.
        const char* kept = keepErrorText(text, message);
        T* refused = object;
        object = nullptr;
        delete refused;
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
    guardedAction("Instance::Destroy", [&] { delete static_cast<T*>(instance); });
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
