// Holder of "LW Time Info": the current time and frame. Construct one on the stack and
// read it through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(st_LWTimeInfo, LWTIMEINFO_GLOBAL);

namespace hkit {

class TimeInfo : private GlobalBase<st_LWTimeInfo> {
 public:
  using GlobalBase<st_LWTimeInfo>::available;
  using GlobalBase<st_LWTimeInfo>::getGlobal;
};

}  // namespace hkit
