// Intrusive reference counting for shared objects (channel groups, tiles, node outputs,
// conversion jobs). Counts are plain integers: one object's references are taken and
// dropped by one thread at a time, or under the lock of the object's owner.
#pragma once
#include <cstdint>
#include <utility>

namespace krv {

class ReferenceCounted {
 public:
  ReferenceCounted() = default;
  // A copy is a new object: it starts unreferenced.
  ReferenceCounted(const ReferenceCounted&) : count_(0) {}
  ReferenceCounted& operator=(const ReferenceCounted&) { return *this; }
  virtual ~ReferenceCounted() = default;

  void AddReference() { ++count_; }
  // Drops one reference; deletes the object when none is left.
  void RemoveReference() {
    if (--count_ <= 0) delete this;
  }
  std::int32_t ReferenceCount() const { return count_; }

 private:
  std::int32_t count_ = 0;
};

// Holds one counted T, or null. Taking adds one; letting go subtracts one and deletes
// the object through its virtual destructor at zero. Assignment takes the new object
// before letting go of the old, so self-assignment is safe.
template <class T>
class Reference {
 public:
  Reference() = default;
  Reference(T* p) : p_(p) { take(p_); }  // NOLINT: implicit like a pointer
  Reference(const Reference& o) : p_(o.p_) { take(p_); }
  Reference(Reference&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Reference(const Reference<U>& o) : p_(o.get()) { take(p_); }
  ~Reference() { drop(p_); }

  Reference& operator=(const Reference& o) { return assign(o.p_); }
  Reference& operator=(T* p) { return assign(p); }
  Reference& operator=(Reference&& o) noexcept {
    if (this != &o) {
      T* old = p_;
      p_ = std::exchange(o.p_, nullptr);
      drop(old);
    }
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const Reference& o) const { return p_ == o.p_; }

 private:
  Reference& assign(T* p) {
    take(p);
    T* old = p_;
    p_ = p;
    drop(old);
    return *this;
  }
  static void take(T* p) {
    if (p) p->AddReference();
  }
  static void drop(T* p) {
    if (p) p->RemoveReference();
  }
  T* p_ = nullptr;
};

}  // namespace krv

namespace hkit {
// The same pair in the wrapper's namespace (node outputs, conversion jobs).
using ReferenceCounted = krv::ReferenceCounted;
template <class T>
using Reference = krv::Reference<T>;
}  // namespace hkit
