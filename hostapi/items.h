// Scene items and scene queries: "LW Item Info 3", "Scene Objects 4", "LW Object Info 4",
// "LW Scene Info 3", "LW Camera Info 2", "LW Time Info", "LW Server Info".
#pragma once
#include <cstdint>

#include "hostapi/io.h"

extern "C" {

typedef double HostTime;
typedef int HostFrame;
typedef double HostVector[3];
typedef void* LWItemID;
typedef int HostItemType;
typedef struct HostMesh* HostMeshID;

// The host's item lists: first(type, null) starts a list (for bones the second argument
// names the object whose bones are listed), next goes on, null ends it. Unknown items
// give null names, type -1 and zero vectors.
typedef struct st_LWItemInfo {
  LWItemID (*first)(HostItemType type, LWItemID parent);
  LWItemID (*next)(LWItemID item);
  LWItemID (*parent)(LWItemID item);
  HostItemType (*type)(LWItemID item);
  const char* (*name)(LWItemID item);
  void (*param)(LWItemID item, int param, HostTime time, HostVector value);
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
  int (*numVMaps)(FourCC type);
  const char* (*vmapName)(FourCC type, int index);
  // The layers of an object, numbered from 0 below the count; a number below the count
  // may name no layer. The mesh of a layer is handed out for one use (given back through
  // its destroy entry); null when the layer does not exist.
  int (*layerCount)(int object);
  int (*hasLayer)(int object, int layer);
  HostMeshID (*layerMesh)(int object, int layer);
} LWObjectFuncs;

typedef struct LWObjectInfo {
  // The mesh of an object item; null when the object has none.
  HostMeshID (*meshInfo)(LWItemID object, int frozen);
} LWObjectInfo;

// Values of the scene as it is now; the host updates them when the scene changes.
typedef struct LWSceneInfo {
  int frameWidth;
  int frameHeight;
  double pixelAspect;
  int numThreads;  // render threads
  LWItemID (*renderCamera)(HostTime time);
} LWSceneInfo;

typedef struct LWCameraInfo {
  double (*zoomFactor)(LWItemID camera, HostTime time);
  void (*fovAngles)(LWItemID camera, HostTime time, double* horizontal, double* vertical);
  void (*resolution)(LWItemID camera, int* width, int* height);
  double (*pixelAspect)(LWItemID camera, HostTime time);
} LWCameraInfo;

// The current time and frame, updated by the host.
typedef struct LWTimeInfo {
  HostTime time;
  HostFrame frame;
} LWTimeInfo;

// Held only: whether the host offers it is what the module asks.
typedef struct LWServerInfo {
  void* reserved;
} LWServerInfo;

}  // extern "C"

namespace hostapi {

inline constexpr int kObjectItem = 0;
inline constexpr int kLightItem = 1;
inline constexpr int kCameraItem = 2;
inline constexpr int kBoneItem = 3;

// Item parameters: position and rotation relative to the parent, axes and position in
// the world.
inline constexpr int kParamPosition = 1;
inline constexpr int kParamRight = 2;
inline constexpr int kParamUp = 3;
inline constexpr int kParamForward = 4;
inline constexpr int kParamRotation = 5;
inline constexpr int kParamScaling = 6;
inline constexpr int kParamPivot = 7;
inline constexpr int kParamWorldPosition = 8;

inline constexpr char kItemInfoGlobal[] = "LW Item Info 3";
inline constexpr char kObjectFuncsGlobal[] = "Scene Objects 4";
inline constexpr char kObjectInfoGlobal[] = "LW Object Info 4";
inline constexpr char kSceneInfoGlobal[] = "LW Scene Info 3";
inline constexpr char kCameraInfoGlobal[] = "LW Camera Info 2";
inline constexpr char kTimeInfoGlobal[] = "LW Time Info";
inline constexpr char kServerInfoGlobal[] = "LW Server Info";

}  // namespace hostapi
