// "Surface Functions 3": the scene's surfaces and the objects they belong to.
#pragma once

extern "C" {

typedef struct st_LWSurface* LWSurfaceID;

typedef struct st_LWSurfaceFuncs {
  LWSurfaceID (*first)(void);
  LWSurfaceID (*next)(LWSurfaceID surface);
  const char* (*name)(LWSurfaceID surface);
  // Reference name of the object that owns the surface.
  const char* (*sceneObject)(LWSurfaceID surface);
} LWSurfaceFuncs;

}  // extern "C"

#define LWSURFACEFUNCS_GLOBAL "Surface Functions 3"
