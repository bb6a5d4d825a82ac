// "Surface Functions 3": the scene's surfaces and the objects they belong to.
#pragma once

#include "hostapi/textures.h"
#include "hostapi/vparm.h"

extern "C" {

typedef struct HostSurface* HostSurfaceID;

typedef struct st_LWSurfaceFuncs {
  HostSurfaceID (*first)(void);
  HostSurfaceID (*next)(HostSurfaceID surface);
  const char* (*name)(HostSurfaceID surface);
  // Reference name of the object that owns the surface.
  const char* (*sceneObject)(HostSurfaceID surface);
  // The host channel group of the surface's parameters; null when it has none.
  HostGroupID (*channelGroup)(HostSurfaceID surface);
  // The texture of one of the surface's channels ("BaseColor", ...); null when the
  // channel has none.
  HostTextureID (*channelTexture)(HostSurfaceID surface, const char* channel);
} LWSurfaceFuncs;

}  // extern "C"

namespace hostapi {

inline constexpr char kSurfaceFuncsGlobal[] = "Surface Functions 3";

}  // namespace hostapi
