// One object layer's host mesh and the polygon scan over it: derive from
// MeshPolygonScan, override evaluate (which reads the current polygon and mesh from the
// scan's fields) and hand the scan to MeshInfo::scanPolys. The host's mesh access is not
// made for concurrent use; callers serialise reads of one mesh themselves.
#pragma once
#include "hostapi/meshes.h"

namespace hkit {

class MeshPolygonScan;

class MeshInfo {
 public:
  // owned: the host handed this mesh over for this use, and destroying the MeshInfo gives
  // it back (its destroy entry, when the host supplies one).
  explicit MeshInfo(HostMesh* mesh = nullptr, bool owned = false) : mesh_(mesh), owned_(owned) {}
  ~MeshInfo();
  MeshInfo(const MeshInfo&) = delete;
  MeshInfo& operator=(const MeshInfo&) = delete;

  // Stores this mesh in the scan and runs the host's polygon scan with it; the host's
  // result (the first non-zero evaluate result ends the scan). 0 without a mesh.
  int scanPolys(MeshPolygonScan* scan);

  HostMesh* getMesh() const { return mesh_; }
  bool isOwned() const { return owned_; }

 private:
  HostMesh* mesh_;
  bool owned_;
};

class MeshPolygonScan {
 public:
  // Per polygon; true hands a non-zero result back to the host for that polygon.
  virtual bool evaluate() = 0;
  virtual ~MeshPolygonScan() = default;

  // The host's per-polygon callback: stores the polygon, calls evaluate. An exception
  // counts as false (it never reaches the host).
  static int LWPolyScanFunc(void* data, st_GCorePolygon* polygon);

 protected:
  MeshInfo* mesh = nullptr;            // set by scanPolys
  st_GCorePolygon* polygon = nullptr;  // set before each evaluate

  friend class MeshInfo;
};

}  // namespace hkit
