// Handles on host globals. Per service type one pointer and one count of live handles
// that found the global are shared; every new handle looks the global up again with
// use 1 and counts itself only when found; the last counting handle to go releases the
// global once (use 2). Handles come and go on render threads too, so the count changes
// under a per-type lock and the pointer is atomic.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/LightWave.h"

namespace hkit {

// Name of the global that holds a service type; specialised beside each type.
template <class T>
struct GlobalName;

namespace detail {

// Shared state of one global: pointer, live count, lock.
template <class Tag, class T>
struct GlobalState {
  static inline std::atomic<T*> globPtr{nullptr};
  static inline std::int64_t usage_count = 0;
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }

  // Returns true when this handle found the global and counted itself.
  static bool acquire(const char* name) {
    std::lock_guard<std::mutex> g(lock());
    T* p = reinterpret_cast<T*>(LookupGlobal(name, hostapi::kLookupAcquire));
    // A failed lookup never nulls the pointer that counted handles use; with none left,
    // no handle may see a pointer the host has since taken back.
    if (!p) {
      if (usage_count == 0) globPtr.store(nullptr, std::memory_order_release);
      return false;
    }
    globPtr.store(p, std::memory_order_release);
    ++usage_count;
    return true;
  }
  static void release(const char* name) {
    std::lock_guard<std::mutex> g(lock());
    if (--usage_count == 0) {
      LookupGlobal(name, hostapi::kLookupRelease);
      globPtr.store(nullptr, std::memory_order_release);
    }
  }
  static std::int64_t count() {
    std::lock_guard<std::mutex> g(lock());
    return usage_count;
  }
};

}  // namespace detail

// Base of handles that name their global through a name object.
class genericGlobal {
 public:
  virtual ~genericGlobal() = default;
};

namespace detail {

struct NoBase {};

// One counted handle on the global that `Name::value` names, read as T.
template <class T, class Name, class Base>
class CountedHandle : public Base {
  using State = GlobalState<CountedHandle, T>;

 public:
  static inline const char* const m_globalName = Name::value;

  CountedHandle() : counted_(State::acquire(m_globalName)) {}
  // A copy is one more handle: it looks the global up again.
  CountedHandle(const CountedHandle&) : Base(), counted_(State::acquire(m_globalName)) {}
  CountedHandle& operator=(const CountedHandle&) { return *this; }
  virtual ~CountedHandle() {
    if (counted_) State::release(m_globalName);
  }

  virtual bool available() const { return getGlobal() != nullptr; }
  virtual T* getGlobal() const { return State::globPtr.load(std::memory_order_acquire); }
  // True when this handle's own lookup found the global (and the handle counts itself).
  bool counted() const { return counted_; }

  // Shared by every handle of this global.
  static T* sharedGlobal() { return State::globPtr.load(std::memory_order_acquire); }
  static std::int64_t usageCount() { return State::count(); }

 private:
  bool counted_;
};

}  // namespace detail

// Handle on the global of service type T (its name from GlobalName<T>).
template <class T>
class GlobalBase : public detail::CountedHandle<T, GlobalName<T>, detail::NoBase> {};

// The same handle, over a service type and a name object (struct with a static
// `value`), so two handles of one service type can name two globals.
template <class T, class Name>
class nGlobalBase : public detail::CountedHandle<T, Name, genericGlobal> {};

}  // namespace hkit

// Declares the global name of a service type; use at namespace scope.
#define HKIT_GLOBAL_NAME(Type, Name)              \
  template <>                                     \
  struct hkit::GlobalName<Type> {                 \
    static constexpr const char* value = Name;    \
  }
