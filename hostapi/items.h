// Scene items and scene queries: "LW Item Info 3", "Scene Objects 4", "LW Object Info 4",
// "LW Scene Info 3", "LW Camera Info 2", "LW Time Info", "LW Server Info".
#pragma once
#include <cstdint>

#include "hostapi/io.h"

extern "C" {

typedef double LWTime;
typedef int LWFrame;
typedef double LWDVector[3];
typedef void* LWItemID;
typedef int LWItemType;
typedef struct st_LWMeshInfo* LWMeshInfoID;

// The host's item lists: first(type, null) starts a list (for bones the second argument
// names the object whose bones are listed), next goes on, null ends it. Unknown items
// give null names, type -1 and zero vectors.
typedef struct st_LWItemInfo {
  LWItemID (*first)(LWItemType type, LWItemID parent);
  LWItemID (*next)(LWItemID item);
  LWItemID (*parent)(LWItemID item);
  LWItemType (*type)(LWItemID item);
  const char* (*name)(LWItemID item);
  void (*param)(LWItemID item, int param, LWTime time, LWDVector value);
  // Name of the index-th (from 1) server of a class attached to the item (null item:
  // the scene); null past the last.
  const char* (*server)(LWItemID item, const char* serverClass, int index);
} LWItemInfo;

// The loaded objects, by index from 0.
typedef struct st_LWObjectFuncs {
  int (*numObjects)(void);
  const char* (*filename)(int object);
  const char* (*refName)(int object);
  // Vertex maps of a four-character type ("TXUV" for texture maps), by index from 0.
  int (*numVMaps)(LWID type);
  const char* (*vmapName)(LWID type, int index);
} LWObjectFuncs;

typedef struct st_LWObjectInfo {
  // The mesh of an object item; null when the object has none.
  LWMeshInfoID (*meshInfo)(LWItemID object, int frozen);
} LWObjectInfo;

// Values of the scene as it is now; the host updates them when the scene changes.
typedef struct st_LWSceneInfo {
  int frameWidth;
  int frameHeight;
  double pixelAspect;
  int numThreads;  // render threads
  LWItemID (*renderCamera)(LWTime time);
} LWSceneInfo;

typedef struct st_LWCameraInfo {
  double (*zoomFactor)(LWItemID camera, LWTime time);
  void (*fovAngles)(LWItemID camera, LWTime time, double* horizontal, double* vertical);
  void (*resolution)(LWItemID camera, int* width, int* height);
  double (*pixelAspect)(LWItemID camera, LWTime time);
} LWCameraInfo;

// The current time and frame, updated by the host.
typedef struct st_LWTimeInfo {
  LWTime time;
  LWFrame frame;
} LWTimeInfo;

// Held only: whether the host offers it is what the module asks.
typedef struct st_LWServerInfo {
  void* reserved;
} LWServerInfo;

}  // extern "C"

#define LWI_OBJECT 0
#define LWI_LIGHT 1
#define LWI_CAMERA 2
#define LWI_BONE 3

// Item parameters: position and rotation relative to the parent, axes and position in
// the world.
#define LWIP_POSITION 1
#define LWIP_RIGHT 2
#define LWIP_UP 3
#define LWIP_FORWARD 4
#define LWIP_ROTATION 5
#define LWIP_SCALING 6
#define LWIP_PIVOT 7
#define LWIP_W_POSITION 8

#define LWITEMINFO_GLOBAL "LW Item Info 3"
#define LWOBJECTFUNCS_GLOBAL "Scene Objects 4"
#define LWOBJECTINFO_GLOBAL "LW Object Info 4"
#define LWSCENEINFO_GLOBAL "LW Scene Info 3"
#define LWCAMERAINFO_GLOBAL "LW Camera Info 2"
#define LWTIMEINFO_GLOBAL "LW Time Info"
#define LWSERVERINFO_GLOBAL "LW Server Info"
