/*
 * Runs the host's polygon scan over one mesh, passing the scan object as callback data so that
 * each polygon reaches its evaluate.
 */
#include "framework/MeshInfo.h"

namespace hkit {

MeshInfo::~MeshInfo() {
  if (owned_ && mesh_ && mesh_->destroy) mesh_->destroy(mesh_);
}

int MeshInfo::scanPolys(MeshPolygonScan* scan) {
  if (!scan) return 0;
  scan->mesh = this;
  if (!mesh_ || !mesh_->scanPolygons) return 0;
  return mesh_->scanPolygons(mesh_, &MeshPolygonScan::LWPolyScanFunc, scan);
}

int MeshPolygonScan::LWPolyScanFunc(void* data, st_GCorePolygon* polygon) {
  auto* scan = static_cast<MeshPolygonScan*>(data);
  if (!scan) return 0;
  scan->polygon = polygon;
  try {
    // 0 lets the host go on to the next polygon.
    return scan->evaluate() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace hkit
