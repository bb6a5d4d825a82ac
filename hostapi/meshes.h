// The mesh of one object layer as the host hands it out through "LW Object Info 4"
// (meshInfo): its polygons and vertices, vertex positions, surface tags and vertex maps.
// The host's mesh access is not made for concurrent use: callers serialise their reads.
// A mesh handed out for one use is given back through its destroy entry.
#pragma once

#include "hostapi/io.h"

extern "C" {

// The host's ids of the mesh elements around a sample (also in the sample records).
struct st_GCorePolygon;
struct st_GCoreVertex;
// A vertex map of the mesh (type and name), as the lookup entry answers it.
typedef struct HostVMap* HostVMapID;

// Called once per polygon by scanPolygons; a non-zero result stops the scan and is
// handed back as scanPolygons' result.
typedef int PolygonScanFunc(void* data, struct st_GCorePolygon* polygon);

typedef struct HostMesh {
  void* priv;
  // Gives the mesh back; the record is not valid afterwards. May be null.
  void (*destroy)(struct HostMesh* mesh);
  int (*scanPolygons)(struct HostMesh* mesh, PolygonScanFunc* func, void* data);
  // Number of vertices of the polygon; 0 for an unknown polygon.
  int (*polSize)(struct HostMesh* mesh, struct st_GCorePolygon* polygon);
  // The k-th vertex (from 0); null past the last.
  struct st_GCoreVertex* (*polVertex)(struct HostMesh* mesh, struct st_GCorePolygon* polygon, int k);
  // A tag of the polygon; tag type hostapi::kSurfaceTag gives its surface name. Null when none.
  const char* (*polygonTag)(struct HostMesh* mesh, struct st_GCorePolygon* polygon, FourCC tagType);
  // The vertex's position before any deformation.
  void (*basePosition)(struct HostMesh* mesh, struct st_GCoreVertex* vertex, float position[3]);
  // The vertex map of that type and name; null when the mesh has none.
  HostVMapID (*pntVLookup)(struct HostMesh* mesh, FourCC type, const char* name);
  // Makes the map the one pntVGet and pntVPGet read (null: none); returns its dimension.
  int (*pntVSelect)(struct HostMesh* mesh, HostVMapID vmap);
  // The vertex's value in the selected map into value (dimension floats); non-zero when
  // the vertex has one.
  int (*pntVGet)(struct HostMesh* mesh, struct st_GCoreVertex* vertex, float* value);
  // The vertex's value on that polygon only (a discontinuous value); non-zero when the map
  // holds one for that vertex on that polygon.
  int (*pntVPGet)(struct HostMesh* mesh, struct st_GCoreVertex* vertex, struct st_GCorePolygon* polygon,
                  float* value);
} HostMesh;

}  // extern "C"

namespace hostapi {

// Vertex-map type of texture UV maps, and the polygon tag type of surface names.
inline constexpr FourCC kTextureVMap = fourCC('T', 'X', 'U', 'V');
inline constexpr FourCC kSurfaceTag = fourCC('S', 'U', 'R', 'F');

}  // namespace hostapi
