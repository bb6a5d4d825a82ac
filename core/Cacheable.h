// What the tile cache is made of: Cacheable, something with a used mark that a per-frame
// pass can release when it went unused since the previous pass, and Aquireable, the
// reference count of a shared core image.
#pragma once
#include <atomic>
#include <cstdint>

class Cacheable {
 public:
  Cacheable() = default;
  Cacheable(const Cacheable&) = delete;
  Cacheable& operator=(const Cacheable&) = delete;

  // Releases what this holds; true when nothing is left.
  virtual bool Flush() = 0;
  virtual bool Purge() { return Flush(); }
  // Sets the used mark. Render threads set it on every hit, so it is a relaxed atomic,
  // written only when it changes to keep the shared cache line clean.
  virtual void Used(bool used) const {
    if (used_.load(std::memory_order_relaxed) != used) used_.store(used, std::memory_order_relaxed);
  }
  // Second chance: a set mark is cleared (false returned); a clear mark flushes (true).
  virtual bool FlushUnused() {
    if (IsUsed()) {
      Used(false);
      return false;
    }
    Flush();
    return true;
  }

  bool IsUsed() const { return used_.load(std::memory_order_relaxed); }

 protected:
  ~Cacheable() = default;

 private:
  mutable std::atomic<bool> used_{false};
};

// A reference count starting at 1. Atomic, so holders on different threads may add and
// drop references; the holder that drops it to 0 destroys the object.
class Aquireable {
 public:
  Aquireable() = default;
  Aquireable(const Aquireable&) = delete;
  Aquireable& operator=(const Aquireable&) = delete;

  // Returns the count after the change.
  std::int32_t Acquire() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::int32_t Release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  std::int32_t GetReferenceCount() const { return count_.load(std::memory_order_relaxed); }

 protected:
  ~Aquireable() = default;

 private:
  std::atomic<std::int32_t> count_{1};
};
