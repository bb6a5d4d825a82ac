// How the servers reach the image core: the global "zantoMapCoreServices" and the
// handle that holds it. Servers call only through the table's slots and hold images as
// counted zantoCoreImage handles.
#pragma once
#include "core/zantoCoreFuncs.h"
#include "framework/GlobalBase.h"
#include "framework/LightWave.h"

HKIT_GLOBAL_NAME(zantoCoreFuncs, ZANTOCORE_GLOBAL);

namespace zantoMap {

// Held for an instance's life: acquired when made, released when the last one goes.
using CoreServicesHandle = hkit::GlobalBase<zantoCoreFuncs>;

// The table from a transient lookup (nothing to give back); null when the core is missing.
inline const zantoCoreFuncs* lookupCoreServices() {
  return static_cast<const zantoCoreFuncs*>(hkit::LookupGlobal(ZANTOCORE_GLOBAL, hostapi::kLookupTransient));
}

// The core answers null for a name it does not have (an image without a source); every
// text shown or copied reads that as empty.
inline const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace zantoMap
