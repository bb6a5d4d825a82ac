/*
 * Writes the uv and tangents of the plane facing the chosen axis. The scales are divided in place,
 * so the caller must set them first and not project the same spot twice.
 */
#include "mapping/PlanarProjection.h"

#include <cmath>

bool planarProject(const TextureProjection::Point& p, SpotGeometry& spot, int axis, const double* size) {
  switch (axis) {
    case 0:
      spot.uv.u = p.z + 0.5;
      spot.uv.v = 0.5 - p.y;
      spot.UTangent = {0, 0, 1};
      spot.VTangent = {0, -1, 0};
      spot.UScale /= std::fabs(size[2]);
      spot.VScale /= std::fabs(size[1]);
      break;
    case 1:
      spot.uv.u = p.x + 0.5;
      spot.uv.v = 0.5 - p.z;
      spot.UTangent = {1, 0, 0};
      spot.VTangent = {0, 0, -1};
      spot.UScale /= std::fabs(size[0]);
      spot.VScale /= std::fabs(size[2]);
      break;
    default:
      spot.uv.u = p.x + 0.5;
      // v runs against y: y = 0.5 gives 0 and y = -0.5 gives 1.
      spot.uv.v = 0.5 - p.y;
      spot.UTangent = {1, 0, 0};
      spot.VTangent = {0, -1, 0};
      spot.UScale /= std::fabs(size[0]);
      spot.VScale /= std::fabs(size[1]);
      break;
  }
  return true;
}
