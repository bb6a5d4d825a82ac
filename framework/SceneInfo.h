// Holder of "LW Scene Info 3": frame size, pixel aspect, render threads and the render
// camera. Construct one on the stack and call through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(LWSceneInfo, hostapi::kSceneInfoGlobal);

namespace hkit {

class SceneInfo : private GlobalBase<LWSceneInfo> {
 public:
  using GlobalBase<LWSceneInfo>::available;
  using GlobalBase<LWSceneInfo>::getGlobal;
};

}  // namespace hkit
