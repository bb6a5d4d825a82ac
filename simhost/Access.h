// Sample records as the host fills them for a shader or a node: a point on one polygon of
// an object's mesh (simhost::Meshes), given by the weights of up to four of its vertices.
// The geometry comes from the scene at the time: vertex world positions through the
// object's transform, the object position as the weighted sum of the vertex positions,
// its world position likewise. Fields a test does not name stay zero.
#pragma once
#include <array>

#include "hostapi/handlers.h"

namespace simhost {

struct SampleOnPolygon {
  LWItemID object = nullptr;
  st_GCorePolygon* polygon = nullptr;
  // Weights of the polygon's first four vertices (slots past its size stay empty).
  std::array<float, 4> weights{0.25f, 0.25f, 0.25f, 0.25f};
  int thread = 0;
  double time = 0;
};

// Throws std::invalid_argument for an object without that polygon.
LWShaderAccess shaderAccess(const SampleOnPolygon& sample);
LWNodalAccess nodalAccess(const SampleOnPolygon& sample);

}  // namespace simhost
