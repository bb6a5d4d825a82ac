// Holder of "LW Object Info 4": the meshes of object items. Construct one on the stack
// and call through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(LWObjectInfo, hostapi::kObjectInfoGlobal);

namespace hkit {

class ObjectInfo : private GlobalBase<LWObjectInfo> {
 public:
  using GlobalBase<LWObjectInfo>::available;
  using GlobalBase<LWObjectInfo>::getGlobal;
};

}  // namespace hkit
