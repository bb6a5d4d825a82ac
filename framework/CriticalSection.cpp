#include "framework/CriticalSection.h"

#include <stdexcept>

namespace krv {

// A section that would lock nothing is never made.
CriticalSection::CriticalSection() {
  if (platform::createCriticalRegion(&region_) != 0 || !region_)
    throw std::runtime_error("cannot create a critical region");
}

CriticalSection::~CriticalSection() {
  if (region_) platform::deleteCriticalRegion(region_);
}

void CriticalSection::Lock() const { platform::enterCriticalRegion(region_, platform::kWaitForever); }

void CriticalSection::UnLock() const { platform::exitCriticalRegion(region_); }

}  // namespace krv
