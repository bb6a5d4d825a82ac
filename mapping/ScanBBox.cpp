/*
 * Adds the current polygon's vertices to the box once the mesh and the callbacks it needs are
 * known to exist.
 */
#include "mapping/ScanBBox.h"

#include <cstring>

bool ScanBBox::evaluate() {
  HostMesh* m = mesh ? mesh->getMesh() : nullptr;
  if (!m || !m->polSize || !m->polVertex || !m->basePosition) return false;
  if (surface_) {
    const char* tag = m->polygonTag ? m->polygonTag(m, polygon, hostapi::kSurfaceTag) : nullptr;
    // With a surface given, an untagged polygon is skipped too.
    if (!tag || std::strcmp(tag, surface_) != 0) return false;
  }
  const int n = m->polSize(m, polygon);
  for (int k = 0; k < n; ++k) {
    float p[3] = {0, 0, 0};
    m->basePosition(m, m->polVertex(m, polygon, k), p);
    add(p);
  }
  return false;
}
