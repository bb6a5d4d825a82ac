// The system's mutual-exclusion primitive between render threads and the interface
// thread: recursive, waits without a time-out. Every Lock needs its UnLock; prefer
// krv::ScopedLock.
#pragma once
#include "platform/CriticalRegion.h"

namespace krv {

class CriticalSection {
 public:
  // Throws std::runtime_error when the platform cannot make the region.
  CriticalSection();
  virtual ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Lock() const;
  void UnLock() const;

 private:
  platform::CriticalRegionID region_ = nullptr;
};

// Holds a critical section for one scope.
class ScopedLock {
 public:
  explicit ScopedLock(const CriticalSection& cs) : cs_(cs) { cs_.Lock(); }
  ~ScopedLock() { cs_.UnLock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  const CriticalSection& cs_;
};

}  // namespace krv
