// "Surface Functions 3": the scene's surfaces and the objects they belong to.
#pragma once

extern "C" {

typedef struct HostSurface* HostSurfaceID;

typedef struct st_LWSurfaceFuncs {
  HostSurfaceID (*first)(void);
  HostSurfaceID (*next)(HostSurfaceID surface);
  const char* (*name)(HostSurfaceID surface);
  // Reference name of the object that owns the surface.
  const char* (*sceneObject)(HostSurfaceID surface);
} LWSurfaceFuncs;

}  // extern "C"

namespace hostapi {

inline constexpr char kSurfaceFuncsGlobal[] = "Surface Functions 3";

}  // namespace hostapi
