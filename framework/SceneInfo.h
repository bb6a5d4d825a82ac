// Holder of "LW Scene Info 3": frame size, pixel aspect, render threads and the render
// camera. Construct one on the stack and call through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(st_LWSceneInfo, LWSCENEINFO_GLOBAL);

namespace hkit {

class SceneInfo : private GlobalBase<st_LWSceneInfo> {
 public:
  using GlobalBase<st_LWSceneInfo>::available;
  using GlobalBase<st_LWSceneInfo>::getGlobal;
};

}  // namespace hkit
