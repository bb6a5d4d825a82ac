#include "platform/CriticalRegion.h"

#include <chrono>
#include <mutex>
#include <new>

namespace platform {

struct CriticalRegionImpl {
  std::recursive_timed_mutex mutex;
};

int createCriticalRegion(CriticalRegionID* out) {
  if (!out) return -1;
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
