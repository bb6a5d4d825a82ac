/*
 * Builds a small scene of a plane and a sphere in the simulated host and casts camera rays into
 * it, so that shading code can be given realistic hits. The constructor sets up the camera and
 * adds both objects through the host's services, while triangle() keeps a copy of every polygon
 * with its local and world positions. cast() and castAll() work on that copy and describe what a
 * pixel sees as a Hit. The access methods then turn a Hit into the records that shaders, nodes and
 * textures receive, looking up its triangle by index.
 */
#include "simhost/RenderScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "simhost/Envelopes.h"
#include "simhost/Meshes.h"

namespace simhost {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scaled(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A vector of no length stays zero instead of being divided by 0.
Vec3 unit(const Vec3& a) {
  const double len = std::sqrt(dot(a, a));
  return len > 0 ? scaled(a, 1.0 / len) : Vec3{0, 0, 0};
}

constexpr Vec3 kPlanePosition{-1.15, 0, 0};
constexpr Vec3 kSpherePosition{1.15, 0, 0};

// Ray and triangle (Moller and Trumbore): the distance along the unit direction and the
// weights of vertices 1 and 2; false when the ray misses or the hit lies behind it.
bool intersect(const Vec3& o, const Vec3& d, const Vec3* p, double& t, double& b1, double& b2) {
  const Vec3 e1 = sub(p[1], p[0]), e2 = sub(p[2], p[0]);
  const Vec3 q = cross(d, e2);
  const double det = dot(e1, q);
  // The ray runs parallel to the triangle, or the triangle has no area. Taking the absolute value
  // lets hits on either side through.
  if (std::fabs(det) < 1e-14) return false;
  const double inv = 1.0 / det;
  const Vec3 s = sub(o, p[0]);
  b1 = dot(s, q) * inv;
  if (b1 < 0.0 || b1 > 1.0) return false;
  const Vec3 r = cross(s, e1);
  b2 = dot(d, r) * inv;
  if (b2 < 0.0 || b1 + b2 > 1.0) return false;
  t = dot(e2, r) * inv;
  // The small threshold also drops a hit at the ray's own origin.
  return t > 1e-9;
}

}  // namespace

Vec3 RenderScene::cameraPosition(int frame) {
  // Frame 0 sees both objects whole; later frames move in and sideways, so finer levels
  // and other tiles come into view and earlier ones leave it.
  const double f = frame;
  // Frame 0 gives (0, 0, -5). The z term moves between -5 and -2, so the camera stays in front of
  // the plane at z = 0 and of the sphere, whose nearest point is at z = -1.
  return {0.6 * std::sin(0.5 * f), 0.25 * std::sin(0.3 * f), -5.0 + 1.5 * (1.0 - std::cos(0.4 * f))};
}

RenderScene::RenderScene(Host& host, int width, int height, int frames, int threads)
    : host_(host), width_(width), height_(height) {
  if (width < 1 || height < 1) throw std::invalid_argument("simhost::RenderScene: a frame of no pixels");
  Scene& scene = host.service<Scene>();
  scene.setFramesPerSecond(fps_);
  camera_ = scene.addItem(hostapi::kCameraItem, "Camera");
  scene.setRenderCamera(camera_);
  scene.setResolution(camera_, width, height);
  scene.setZoomFactor(camera_, kZoom);
  // At least one position key is set, even when no frames are asked for.
  for (int f = 0; f < std::max(frames, 1); ++f) scene.setPosition(camera_, cameraPosition(f), frameTime(f));
  scene.setRenderThreads(std::max(threads, 1));
  scene.addVMap(kUVMapType, kUVMapName);
  addPlane();
  addSphere();
  // Needed only while triangle() looks up its corners; from here on the triangles carry their own
  // positions, so no more can be added.
  vertexPositions_.clear();
  // A pixel subtends the larger of its two angles (square pixels: the same).
  const double across = 2.0 * std::atan(static_cast<double>(width) / (height * kZoom));
  // At distance 1 the frame reaches 1 / kZoom above and below its centre, the same scale that
  // cast() uses for cy.
  const double up = 2.0 * std::atan(1.0 / kZoom);
  pixelTangent_ = std::max(std::tan(across / width), std::tan(up / height));
}

LWItemID RenderScene::addObject(const char* name, const Vec3& position) {
  Scene& scene = host_.service<Scene>();
  const std::string file = std::string("Objects/") + name + ".lwo";
  LWItemID object = scene.addObject(name, file, name);
  scene.setPosition(object, position);
  // In Layout a surface names its object by the object's file.
  HostSurfaceID surface = scene.addSurface(name, file);
  HostGroupID group = host_.service<Envelopes>().createGroup(nullptr, name);
  scene.setSurfaceGroup(surface, group);
  host_.service<Meshes>().addVMap(object, kUVMapType, kUVMapName, 2);
  // These three lists share one index: surface() and triangle() find the object's place in the
  // first and read the others there.
  objects_.push_back(object);
  surfaceNames_.push_back(name);
  surfaces_.push_back(surface);
  return object;
}

HostSurfaceID RenderScene::surface(LWItemID object) const {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i] == object) return surfaces_[i];
  return nullptr;
}

st_GCoreVertex* RenderScene::vertex(LWItemID object, const Vec3& p, float u, float v) {
  Meshes& meshes = host_.service<Meshes>();
  st_GCoreVertex* id =
      meshes.addVertex(object, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  meshes.setValue(object, kUVMapType, kUVMapName, id, {u, v});
  // The mesh gets floats; the double position is kept here under the vertex's id for triangle() to
  // find.
  vertexPositions_.emplace_back(id, p);
  return id;
}

void RenderScene::triangle(LWItemID object, st_GCoreVertex* a, st_GCoreVertex* b, st_GCoreVertex* c, bool smooth) {
  Scene& scene = host_.service<Scene>();
  Triangle t{};
  t.object = object;
  t.verts[0] = a;
  t.verts[1] = b;
  t.verts[2] = c;
  for (int i = 0; i < 3; ++i) {
    // Each corner must have come from vertex() earlier, as its position is looked up by id.
    for (const auto& [id, p] : vertexPositions_)
      if (id == t.verts[i]) t.local[i] = p;
    t.world[i] = scene.toWorld(object, t.local[i], 0.0);
  }
  // Degenerate cells at the poles carry no area: the host has no such polygon.
  const Vec3 n = cross(sub(t.world[1], t.world[0]), sub(t.world[2], t.world[0]));
  // The cross product's length is twice the area, so this drops triangles with an area below
  // 5e-13.
  if (dot(n, n) < 1e-24) return;
  // The object's origin in the world, from which cast() derives the normals of smooth triangles.
  t.centre = scene.toWorld(object, {0, 0, 0}, 0.0);
  t.smooth = smooth;
  // The object must be one that addObject() made, since its index picks the surface name.
  const auto at = std::find(objects_.begin(), objects_.end(), object) - objects_.begin();
  t.polygon = host_.service<Meshes>().addPolygon(object, {a, b, c}, surfaceNames_[static_cast<std::size_t>(at)]);
  triangles_.push_back(t);
}

void RenderScene::addPlane() {
  plane_ = addObject("Plane", kPlanePosition);
  // Counter-clockwise seen from the camera, which looks along +Z.
  st_GCoreVertex* v00 = vertex(plane_, {-1, -1, 0}, 0.0f, 0.0f);
  st_GCoreVertex* v10 = vertex(plane_, {1, -1, 0}, 1.0f, 0.0f);
  st_GCoreVertex* v11 = vertex(plane_, {1, 1, 0}, 1.0f, 1.0f);
  st_GCoreVertex* v01 = vertex(plane_, {-1, 1, 0}, 0.0f, 1.0f);
  // Both triangles share the diagonal from v00 to v11. Their cross product points along +Z, away
  // from the camera, and cast() turns it round.
  triangle(plane_, v00, v10, v11, false);
  triangle(plane_, v00, v11, v01, false);
}

void RenderScene::addSphere() {
  sphere_ = addObject("Sphere", kSpherePosition);
  // A grid with its seam and poles duplicated, so that every vertex has one UV.
  std::vector<st_GCoreVertex*> grid;
  for (int j = 0; j <= kSphereRings; ++j) {
    // Runs from -pi/2 at j = 0, the lower pole, to pi/2 at the last ring.
    const double latitude = std::numbers::pi * (static_cast<double>(j) / kSphereRings - 0.5);
    for (int i = 0; i <= kSphereSegments; ++i) {
      const double longitude = 2.0 * std::numbers::pi * i / kSphereSegments;
      // Longitude 0 faces the camera (-Z) and grows towards +X.
      const Vec3 p{std::cos(latitude) * std::sin(longitude), std::sin(latitude),
                   -std::cos(latitude) * std::cos(longitude)};
      // The last column repeats the positions of the first but has u = 1 instead of 0, so the
      // texture does not run backwards across the closing segment.
      grid.push_back(vertex(sphere_, p, static_cast<float>(i) / kSphereSegments, static_cast<float>(j) / kSphereRings));
    }
  }
  // A row holds kSphereSegments + 1 vertices because of the repeated seam.
  auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(j * (kSphereSegments + 1) + i)]; };
  for (int j = 0; j < kSphereRings; ++j)
    for (int i = 0; i < kSphereSegments; ++i) {
      // In the lowest ring the first two corners both lie on the pole, and in the highest ring the
      // last two of the second triangle do; triangle() drops these, leaving one triangle per cell
      // there.
      triangle(sphere_, at(i, j), at(i + 1, j), at(i + 1, j + 1), true);
      triangle(sphere_, at(i, j), at(i + 1, j + 1), at(i, j + 1), true);
    }
}

RenderScene::View RenderScene::view(int frame) const {
  const double time = frameTime(frame);
  const Scene& scene = host_.service<Scene>();
  return {scene.param(camera_, hostapi::kParamWorldPosition, time), scene.param(camera_, hostapi::kParamRight, time),
          scene.param(camera_, hostapi::kParamUp, time), scene.param(camera_, hostapi::kParamForward, time)};
}

bool RenderScene::cast(int x, int y, int frame, Hit& hit) const { return cast(view(frame), x, y, hit); }

bool RenderScene::cast(const View& v, int x, int y, Hit& hit) const {
  const Vec3& origin = v.origin;
  // The inverse of the host's camera transform for screen point (sx, sy): aspect is the
  // frame's width over its height.
  const double aspect = static_cast<double>(width_) / height_;
  // The half aims at the middle of the pixel. In a frame of 2 by 2, pixel (0, 0) gives sx = sy =
  // 0.25, hence cx = -0.5 / kZoom and cy = 0.5 / kZoom: left of and above the centre, as y counts
  // downwards.
  const double sx = (x + 0.5) / width_, sy = (y + 0.5) / height_;
  const double cx = (2.0 * sx - 1.0) * aspect / kZoom, cy = (1.0 - 2.0 * sy) / kZoom;
  const Vec3 direction = unit(add(add(scaled(v.right, cx), scaled(v.up, cy)), v.forward));
  double best = INFINITY;
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    const Triangle& t = triangles_[i];
    double d = 0, b1 = 0, b2 = 0;
    // At equal distance the earlier triangle stays, so a ray through a shared edge gives a
    // definite result.
    if (!intersect(origin, direction, t.world, d, b1, b2) || d >= best) continue;
    best = d;
    hit.object = t.object;
    hit.polygon = t.polygon;
    // In the order of the triangle's vertices, adding up to 1.
    hit.weights = {static_cast<float>(1.0 - b1 - b2), static_cast<float>(b1), static_cast<float>(b2)};
    hit.world = add(origin, scaled(direction, d));
    // The direction from the centre is the true normal of a sphere; a flat triangle uses its own
    // plane.
    hit.normal = t.smooth ? unit(sub(hit.world, t.centre))
                          : unit(cross(sub(t.world[1], t.world[0]), sub(t.world[2], t.world[0])));
    // The normal faces the ray.
    if (dot(hit.normal, direction) > 0) hit.normal = scaled(hit.normal, -1.0);
    hit.origin = origin;
    hit.rayLength = d;
    hit.triangle = static_cast<int>(i);
  }
  // On a miss the caller's Hit has not been touched.
  return best < INFINITY;
}

std::vector<RenderScene::Hit> RenderScene::castAll(int frame, int threads) const {
  std::vector<Hit> hits(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  // A count of 0 would start no worker and leave every pixel a miss.
  threads = std::max(threads, 1);
  // Read once here, so the workers share one view and need not ask the host's scene for it.
  const View v = view(frame);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Worker t takes every threads-th row: with 4 workers and 10 rows, worker 1 does rows 1, 5
      // and 9. No two workers write the same element, so no lock is needed.
      for (int y = t; y < height_; y += threads)
        for (int x = 0; x < width_; ++x) {
          Hit h;
          if (cast(v, x, y, h)) hits[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x] = h;
        }
    });
  // The workers refer to local variables, so they must all end before the function returns.
  for (auto& th : pool) th.join();
  return hits;
}

// The width a pixel covers at the hit's distance, without regard to the surface's slant: a
// distance of 5 and a tangent of 0.002 give 0.01.
double RenderScene::pixelFootprint(const Hit& hit) const { return hit.rayLength * pixelTangent_; }

namespace {

// A template because the shader and nodal records are separate types that share these field names.
template <class Access>
void fillGeometry(Access& a, const RenderScene::Hit& hit, const auto& t, int thread, LWItemID camera) {
  for (int k = 0; k < 3; ++k) {
    // Cleared first, as the loop over the vertices adds to it.
    a.objectPos[k] = 0;
    a.worldPos[k] = hit.world[static_cast<std::size_t>(k)];
  }
  for (int i = 0; i < 3; ++i) {
    a.verts[i] = t.verts[i];
    a.weights[i] = hit.weights[static_cast<std::size_t>(i)];
    for (int k = 0; k < 3; ++k) {
      a.vertsWPos[i][k] = static_cast<float>(t.world[i][static_cast<std::size_t>(k)]);
      // Weights 0.5, 0.25, 0.25 on corners (-1, -1, 0), (1, -1, 0), (1, 1, 0) give the point (0,
      // -0.5, 0).
      a.objectPos[k] += a.weights[i] * t.local[i][static_cast<std::size_t>(k)];
    }
  }
  // No object rotates or scales: the object transformation is the identity.
  for (int k = 0; k < 9; ++k) a.objectTransform[k] = k % 4 == 0 ? 1.0 : 0.0;
  for (int k = 0; k < 3; ++k) a.raySource[k] = hit.origin[static_cast<std::size_t>(k)];
  a.rayLength = hit.rayLength;
  a.sourceID = camera;
  a.objectID = hit.object;
  a.polygon = hit.polygon;
  a.threadNumber = thread;
}

}  // namespace

LWShaderAccess RenderScene::shaderAccess(const Hit& hit, int thread) const {
  LWShaderAccess a{};
  // For a miss the record stays zeroed; the index below would not be valid.
  if (hit.triangle < 0) return a;
  fillGeometry(a, hit, triangles_[static_cast<std::size_t>(hit.triangle)], thread, camera_);
  a.spotSize = pixelFootprint(hit);
  for (int k = 0; k < 3; ++k) {
    // Both normals are the same, since no bump has been applied at this point.
    a.normalBeforeBump[k] = hit.normal[static_cast<std::size_t>(k)];
    a.shadingNormal[k] = hit.normal[static_cast<std::size_t>(k)];
    a.colour[k] = 0.5;
  }
  a.diffuse = 1.0;
  a.roughness = 0.4;
  a.eta = 1.0;
  return a;
}

LWNodalAccess RenderScene::nodalAccess(const Hit& hit, int thread) const {
  LWNodalAccess a{};
  if (hit.triangle < 0) return a;
  fillGeometry(a, hit, triangles_[static_cast<std::size_t>(hit.triangle)], thread, camera_);
  a.spotSize = pixelFootprint(hit);
  for (int k = 0; k < 3; ++k) a.normal[k] = hit.normal[static_cast<std::size_t>(k)];
  return a;
}

LWTextureAccess RenderScene::textureAccess(const Hit& hit, const Vec3& centre, const Vec3& size, int axis) const {
  LWTextureAccess a{};
  if (hit.triangle < 0) return a;
  const Triangle& t = triangles_[static_cast<std::size_t>(hit.triangle)];
  for (int k = 0; k < 3; ++k) {
    double p = 0;
    for (int i = 0; i < 3; ++i) p += hit.weights[static_cast<std::size_t>(i)] * t.local[i][static_cast<std::size_t>(k)];
    const double s = size[static_cast<std::size_t>(k)];
    // Position relative to the centre in units of the size: 0.5 with centre 0 and size 2 gives
    // 0.25. An axis of size 0 gives 0 instead of a division by zero.
    a.texturePos[k] = s != 0 ? (p - centre[static_cast<std::size_t>(k)]) / s : 0.0;
    a.worldPos[k] = hit.world[static_cast<std::size_t>(k)];
    a.size[k] = s;
  }
  a.bumpAmplitude = 1.0;
  a.spotSize = pixelFootprint(hit);
  a.axis = axis;
  a.flags = hostapi::kTextureWantsColour;
  return a;
}

}  // namespace simhost
