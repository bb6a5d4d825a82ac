#include "framework/VMapCallbacks.h"

namespace hkit {

int VMapCallbacks::popCount() {
  const LWObjectFuncs* f = objects_.getGlobal();
  int n = f && f->numVMaps ? f->numVMaps(type_) : 0;
  return n + (leading_ ? 1 : 0);
}

const char* VMapCallbacks::popName(int index) {
  if (leading_) {
    if (index == 0) return "(none)";
    --index;
  }
  // The host is asked only for the maps it counts.
  const LWObjectFuncs* f = objects_.getGlobal();
  const bool counted = f && f->numVMaps && index >= 0 && index < f->numVMaps(type_);
  const char* name = counted && f->vmapName ? f->vmapName(type_, index) : nullptr;
  return name ? name : "";
}

}  // namespace hkit
