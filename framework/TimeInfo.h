// Holder of "LW Time Info": the current time and frame. Construct one on the stack and
// read it through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(LWTimeInfo, hostapi::kTimeInfoGlobal);

namespace hkit {

class TimeInfo : private GlobalBase<LWTimeInfo> {
 public:
  using GlobalBase<LWTimeInfo>::available;
  using GlobalBase<LWTimeInfo>::getGlobal;
};

}  // namespace hkit
