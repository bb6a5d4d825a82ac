// Holder of "Instance Update": asks the host to refresh one instance.
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/globals.h"

HKIT_GLOBAL_NAME(InstanceUpdateFunc, hostapi::kInstanceUpdateGlobal);

namespace hkit {

class InstanceUpdate : public GlobalBase<InstanceUpdateFunc> {
 public:
  // Does nothing when the host has no such service.
  void Update(const char* className, void* instance) const {
    if (InstanceUpdateFunc* f = getGlobal()) f(className, instance);
  }
};

}  // namespace hkit
