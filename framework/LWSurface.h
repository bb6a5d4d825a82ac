// Holder of the host's surface functions ("Surface Functions 3").
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/surfaces.h"

HKIT_GLOBAL_NAME(st_LWSurfaceFuncs, hostapi::kSurfaceFuncsGlobal);

namespace hkit {

class LWSurface : public GlobalBase<st_LWSurfaceFuncs> {};

}  // namespace hkit
