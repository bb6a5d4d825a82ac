/*
 * Backs each region with a heap-allocated recursive timed mutex, reports outcomes as zero or a
 * negative code, and lets a shared atomic counter force creations to fail.
 */
#include "platform/CriticalRegion.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>

namespace platform {

struct CriticalRegionImpl {
  std::recursive_timed_mutex mutex;
};

namespace {
std::atomic<int> failingCreations{0};
}  // namespace

void failCriticalRegionCreations(int count) { failingCreations.store(count); }

int createCriticalRegion(CriticalRegionID* out) {
  if (!out) return -1;
  *out = nullptr;
  // A failed exchange reloads left, so concurrent creations each use up one failure. With a count
  // of 2, two calls return -3 and the third allocates.
  for (int left = failingCreations.load(); left > 0;)
    if (failingCreations.compare_exchange_weak(left, left - 1)) return -3;
  *out = new (std::nothrow) CriticalRegionImpl;
  return *out ? 0 : -1;
}

int deleteCriticalRegion(CriticalRegionID region) {
  if (!region) return -1;
  delete region;
  return 0;
}

int enterCriticalRegion(CriticalRegionID region, std::int32_t timeout) {
  if (!region) return -1;
  if (timeout == kWaitForever) {
    region->mutex.lock();
    return 0;
  }
  return region->mutex.try_lock_for(std::chrono::milliseconds(timeout)) ? 0 : -2;
}

int exitCriticalRegion(CriticalRegionID region) {
  if (!region) return -1;
  region->mutex.unlock();
  return 0;
}

}  // namespace platform
