// Holder of "LW Object Info 4": the meshes of object items. Construct one on the stack
// and call through getGlobal().
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/items.h"

HKIT_GLOBAL_NAME(st_LWObjectInfo, LWOBJECTINFO_GLOBAL);

namespace hkit {

class ObjectInfo : private GlobalBase<st_LWObjectInfo> {
 public:
  using GlobalBase<st_LWObjectInfo>::available;
  using GlobalBase<st_LWObjectInfo>::getGlobal;
};

}  // namespace hkit
