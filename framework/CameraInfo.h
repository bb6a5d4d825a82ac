// Holder of "LW Camera Info 2": zoom, field of view, resolution and pixel aspect of a
// camera. Construct one on the stack and call through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(LWCameraInfo, hostapi::kCameraInfoGlobal);

namespace hkit {

class CameraInfo : private GlobalBase<LWCameraInfo> {
 public:
  using GlobalBase<LWCameraInfo>::available;
  using GlobalBase<LWCameraInfo>::getGlobal;
};

}  // namespace hkit
