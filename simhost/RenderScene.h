// A small scene to render through a texture layer, a shader or a node, as Layout's
// render threads would: a camera looking along +Z at a square plane (left) and a sphere
// (right), two objects with a surface each (named as the object) and the texture UV map
// "UVMap", and the camera moving from frame to frame so that the visible part of an
// image changes.
//
// Geometry, in object coordinates (no object rotates or scales):
//   "Plane": the square x, y in [-1, 1] at z = 0, facing the camera, placed at
//     (-1.15, 0, 0); UVs u = (x + 1) / 2, v = (y + 1) / 2 (so the top shows the top of a
//     picture once a UV projection turns v over).
//   "Sphere": radius 1 at (1.15, 0, 0), a grid of kSphereSegments x kSphereRings cells
//     split into triangles (the poles' empty ones left out); UVs from longitude about +Y
//     and latitude.
// Every polygon is a triangle, so a hit's weights are its barycentric coordinates.
// The camera: zoom factor kZoom, frame width x height; at frame f it stands at
// cameraPosition(f), facing +Z. Pixel (x, y) looks through screen point
// ((x + 0.5) / width, (y + 0.5) / height), the centre (0.5, 0.5), y downwards, as the
// host's camera transform maps world points.
//
// Casting and filling records read only what the constructor built: any number of
// threads may do it at once.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "hostapi/handlers.h"
#include "hostapi/surfaces.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"

namespace simhost {

class RenderScene {
 public:
  static constexpr double kZoom = 2.8;
  static constexpr int kSphereSegments = 24;
  static constexpr int kSphereRings = 12;
  static constexpr const char* kUVMapName = "UVMap";
  static constexpr FourCC kUVMapType = hostapi::fourCC('T', 'X', 'U', 'V');

  // One hit of a camera ray: the triangle, the weights of its three vertices, the point
  // and the unit normal in the world (the sphere's smooth, the plane's flat), and the ray.
  struct Hit {
    LWItemID object = nullptr;
    st_GCorePolygon* polygon = nullptr;
    std::array<float, 3> weights{};
    Vec3 world{};
    Vec3 normal{};
    Vec3 origin{};
    double rayLength = 0;
    int triangle = -1;  // index into the scene's own list
  };

  // Builds the scene in the host's scene, meshes and envelopes: the items, the surfaces
  // with a channel group each, the render camera of that frame size, the render threads,
  // the camera keys of frames 0 to frames - 1 at the scene's frame rate.
  RenderScene(Host& host, int width, int height, int frames, int threads);

  int width() const { return width_; }
  int height() const { return height_; }
  double frameTime(int frame) const { return frame / fps_; }
  static Vec3 cameraPosition(int frame);
  LWItemID camera() const { return camera_; }
  LWItemID plane() const { return plane_; }
  LWItemID sphere() const { return sphere_; }
  // The plane, then the sphere.
  const std::vector<LWItemID>& objects() const { return objects_; }
  // The object's surface; null for another item.
  HostSurfaceID surface(LWItemID object) const;

  // The nearest hit of pixel (x, y) at the frame; false when the ray meets nothing.
  bool cast(int x, int y, int frame, Hit& hit) const;
  // Every pixel, rows top first; the misses have no object. Cast from `threads` threads.
  std::vector<Hit> castAll(int frame, int threads) const;
  // The footprint of one pixel at the hit: the ray length times the tangent of the angle
  // a pixel subtends.
  double pixelFootprint(const Hit& hit) const;

  // The sample records of a hit as the host fills them. The shader's starts with the
  // surface's own values: colour (0.5, 0.5, 0.5), diffuse 1, specular 0, roughness 0.4,
  // refraction index 1, the others 0; the shading normal the normal. The ray comes from
  // the camera.
  LWShaderAccess shaderAccess(const Hit& hit, int thread) const;
  LWNodalAccess nodalAccess(const Hit& hit, int thread) const;
  // A texture layer's: the texture position is (object position - centre) / size per
  // axis, centre, size and axis those of the host layer; colour asked for.
  LWTextureAccess textureAccess(const Hit& hit, const Vec3& centre, const Vec3& size, int axis) const;

 private:
  struct Triangle {
    LWItemID object;
    st_GCorePolygon* polygon;
    st_GCoreVertex* verts[3];
    Vec3 local[3];  // object coordinates
    Vec3 world[3];
    Vec3 centre;    // the object's position: the sphere's smooth normal points away from it
    bool smooth;
  };
  // The camera at a frame: world position and axes.
  struct View {
    Vec3 origin, right, up, forward;
  };
  View view(int frame) const;
  bool cast(const View& v, int x, int y, Hit& hit) const;
  void addPlane();
  void addSphere();
  LWItemID addObject(const char* name, const Vec3& position);
  st_GCoreVertex* vertex(LWItemID object, const Vec3& p, float u, float v);
  void triangle(LWItemID object, st_GCoreVertex* a, st_GCoreVertex* b, st_GCoreVertex* c, bool smooth);

  Host& host_;
  int width_, height_;
  double fps_ = 30.0;
  LWItemID camera_ = nullptr, plane_ = nullptr, sphere_ = nullptr;
  std::vector<HostSurfaceID> surfaces_;  // by object
  std::vector<Triangle> triangles_;
  // Vertex positions by id, while the objects are built.
  std::vector<std::pair<st_GCoreVertex*, Vec3>> vertexPositions_;
  std::vector<std::string> surfaceNames_;  // by object
  std::vector<LWItemID> objects_;
  double pixelTangent_ = 0;
};

}  // namespace simhost
