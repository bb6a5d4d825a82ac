// Holder of "Instance Update": asks the host to refresh one instance.
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/globals.h"

HKIT_GLOBAL_NAME(LWInstUpdate, LWINSTUPDATE_GLOBAL);

namespace hkit {

class InstanceUpdate : public GlobalBase<LWInstUpdate> {
 public:
  // Does nothing when the host has no such service.
  void Update(const char* className, void* instance) const {
    if (LWInstUpdate* f = getGlobal()) f(className, instance);
  }
};

}  // namespace hkit
