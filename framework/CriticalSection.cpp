#include "framework/CriticalSection.h"

namespace krv {

// A failed creation leaves a null region, which the platform rejects on use.
CriticalSection::CriticalSection() { platform::createCriticalRegion(&region_); }

CriticalSection::~CriticalSection() {
  if (region_) platform::deleteCriticalRegion(region_);
}

void CriticalSection::Lock() const { platform::enterCriticalRegion(region_, platform::kWaitForever); }

void CriticalSection::UnLock() const { platform::exitCriticalRegion(region_); }

}  // namespace krv
