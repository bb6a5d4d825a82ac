// Stand-in for the platform's critical regions: recursive, entered with a time-out
// (kWaitForever waits without one).
#pragma once
#include <cstdint>

namespace platform {

using CriticalRegionID = struct CriticalRegionImpl*;
constexpr std::int32_t kWaitForever = 0x7FFFFFFF;

// Returns 0 on success. A null id is rejected on use.
int createCriticalRegion(CriticalRegionID* out);
// Makes the next `count` creations fail, as a platform out of regions would (tests).
void failCriticalRegionCreations(int count);
int deleteCriticalRegion(CriticalRegionID region);
int enterCriticalRegion(CriticalRegionID region, std::int32_t timeout);
int exitCriticalRegion(CriticalRegionID region);

}  // namespace platform
