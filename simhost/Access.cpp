/*
 * Turns a weighted point on a mesh polygon into the sample record a shader or node receives. One
 * step reads the polygon's vertices and the scene transform into an intermediate geometry, and a
 * template then copies that into either record type. Both need a current host, whose mesh and
 * scene services supply the data.
 */
#include "simhost/Access.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "simhost/Meshes.h"
#include "simhost/Scene.h"

namespace simhost {

namespace {

// The geometry both records share.
struct Geometry {
  double objectPos[3]{};
  double worldPos[3]{};
  st_GCoreVertex* verts[4]{};
  float weights[4]{};
  float vertsWPos[4][3]{};
};

Geometry geometry(const SampleOnPolygon& s) {
  Host* host = Host::current();
  if (!host) throw std::invalid_argument("simhost::shaderAccess: no host");
  Meshes& meshes = host->service<Meshes>();
  Scene& scene = host->service<Scene>();
  // Read past the counters: filling a record is not a mesh read of the module's.
  const std::vector<st_GCoreVertex*> vertices = meshes.polygonVertices(s.object, s.polygon);
  if (vertices.empty()) throw std::invalid_argument("simhost::shaderAccess: no such polygon");
  Geometry g;
  // Vertices past the fourth are ignored. A triangle leaves the last slot with a null vertex and
  // zero weight, whatever weight the sample gives there.
  const int n = std::min(static_cast<int>(vertices.size()), 4);
  for (int i = 0; i < n; ++i) {
    st_GCoreVertex* v = vertices[static_cast<std::size_t>(i)];
    const std::array<float, 3> p = meshes.position(s.object, v);
    const Vec3 w = scene.toWorld(s.object, {p[0], p[1], p[2]}, s.time);
    g.verts[i] = v;
    g.weights[i] = s.weights[static_cast<std::size_t>(i)];
    for (int k = 0; k < 3; ++k) {
      g.vertsWPos[i][k] = static_cast<float>(w[static_cast<std::size_t>(k)]);
      // Weights are used as given: 0.5 and 0.5 on vertices at x 0 and 4 give x 2.
      g.objectPos[k] += g.weights[i] * static_cast<double>(p[static_cast<std::size_t>(k)]);
      g.worldPos[k] += g.weights[i] * w[static_cast<std::size_t>(k)];
    }
  }
  return g;
}

// A template because the two records are separate types that share these field names.
template <class Access>
Access fill(const SampleOnPolygon& s) {
  const Geometry g = geometry(s);
  Access a{};
  std::copy(std::begin(g.objectPos), std::end(g.objectPos), a.objectPos);
  std::copy(std::begin(g.worldPos), std::end(g.worldPos), a.worldPos);
  a.objectID = s.object;
  a.polygon = s.polygon;
  for (int i = 0; i < 4; ++i) {
    a.verts[i] = g.verts[i];
    a.weights[i] = g.weights[i];
    for (int k = 0; k < 3; ++k) a.vertsWPos[i][k] = g.vertsWPos[i][k];
  }
  a.threadNumber = s.thread;
  return a;
}

}  // namespace

LWShaderAccess shaderAccess(const SampleOnPolygon& sample) { return fill<LWShaderAccess>(sample); }
LWNodalAccess nodalAccess(const SampleOnPolygon& sample) { return fill<LWNodalAccess>(sample); }

}  // namespace simhost
