// Holder of "LW Camera Info 2": zoom, field of view, resolution and pixel aspect of a
// camera. Construct one on the stack and call through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(st_LWCameraInfo, LWCAMERAINFO_GLOBAL);

namespace hkit {

class CameraInfo : private GlobalBase<st_LWCameraInfo> {
 public:
  using GlobalBase<st_LWCameraInfo>::available;
  using GlobalBase<st_LWCameraInfo>::getGlobal;
};

}  // namespace hkit
