// The bounding box of the polygons of one surface in an object layer's mesh, built by
// scanning the mesh's polygons (automatic sizing of the shader's placement).
#pragma once
#include <limits>

#include "framework/MeshInfo.h"

// A box from a minimum to a maximum corner; it starts inverted (empty) so that the first
// point sets both corners.
struct BBox {
  double min[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::max()};
  double max[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                   -std::numeric_limits<double>::max()};
  // No point has widened it yet.
  bool empty() const { return min[0] > max[0] || min[1] > max[1] || min[2] > max[2]; }
  // Coordinates that are not numbers widen nothing.
  void add(const float p[3]) {
    for (int k = 0; k < 3; ++k) {
      if (p[k] > max[k]) max[k] = p[k];
      if (p[k] < min[k]) min[k] = p[k];
    }
  }
};

class ScanBBox : public hkit::MeshPolygonScan, public BBox {
 public:
  // Only polygons whose surface tag is `surface` count; null counts every polygon.
  explicit ScanBBox(const char* surface) : surface_(surface) {}

  // Widens the box by the base positions of the polygon's vertices; never ends the scan.
  bool evaluate() override;

 private:
  const char* surface_;
};
