// UV projection: the texture coordinate of a sample from a texture UV map of the rendered
// object. The host tells the object, the polygon, up to four vertices around the sample
// with their weights and world positions; u and v are the weighted UVs of those vertices
// (a vertex's value on that polygon preferred to its continuous one), the tangents and
// scales come from the vertex positions.
//
// Reading the host mesh is slow and not made for concurrent use, so each render thread
// keeps the UVs of the last polygon it read in a cache of its own (indexed by the sample's
// thread number), and every mesh read of every projection holds one lock. All copies of
// a projection share the caches of the one the texture's factory built, through a
// shared pointer, so a copy a node keeps outlives a replaced projection safely.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/zantoCoreFuncs.h"
#include "framework/MeshInfo.h"
#include "framework/SceneObjects.h"
#include "mapping/TextureProjection.h"

// The UV of one vertex: its value on the polygon when the map has one, else its
// continuous value; valid when either was there.
struct uvVertex {
  uvVertex() = default;
  uvVertex(hkit::MeshInfo& mesh, st_GCorePolygon* polygon, st_GCoreVertex* vertex);
  float u = 0.0f;
  float v = 0.0f;
  bool valid = false;
};

// One render thread's UVs of the last polygon it read (and of the polygons before it,
// whose entries stay until read again). Only its own thread touches it while a frame
// renders; aligned so that neighbouring threads' caches share no cache line.
struct alignas(64) UVCache {
  static constexpr int kRecent = 8;
  std::map<st_GCoreVertex*, uvVertex> vertexMap;
  // The first vertices of the cached polygon with their entries (as in the map), looked
  // through before the map: a sample's vertices are nearly always the polygon's.
  std::pair<st_GCoreVertex*, uvVertex> recent[kRecent];
  int recentCount = 0;
  bool valid = false;  // a vertex of the cached polygon has a UV
  void* object = nullptr;
  st_GCorePolygon* polygon = nullptr;
  int vertexCount = 0;

  bool isCached(void* o, st_GCorePolygon* p) const { return object == o && polygon == p; }
  // Reads the polygon's vertex UVs from the object's mesh under the projections' mesh
  // lock. A null name changes nothing; an object without a mesh leaves no valid UV.
  void setUVs(void* object, st_GCorePolygon* polygon, const char* name);
  // The entry of a vertex; an invalid one for a vertex never read.
  const uvVertex& at(st_GCoreVertex* vertex) const;
};

class UVProjection : public TextureProjection {
 public:
  // Built by the factory: owns the caches its copies use.
  explicit UVProjection(Texture* texture);
  // Shares the caches in use and the map's name of the source; looks no global up.
  UVProjection(const UVProjection& other);
  using TextureProjection::evaluate;
  using TextureProjection::Evaluate;

  // There is no texture-space form: the texture layer's entry gives no sample.
  bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const override;
  // The texture's falloff of the world position itself (always), then the UVs.
  bool Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& falloff) const override;
  bool Evaluate(const LWNodalAccess* access, SpotGeometry& spot) override;
  // The base's, then the UV map's name and the caches sized to the larger of the scene's
  // render threads and the processors (on the interface thread, outside rendering).
  void NewTime(double time) override;
  TextureProjection* Clone() const override { return new UVProjection(*this); }

  // u, v, tangents and scales from the cache of thread `thread`: u and v are the
  // weighted sums of the vertex UVs (each product in single precision, summed in double),
  // v then 1 - v; the tangents sum w (uv_i - uv) (Q_i - P) and are made unit vectors;
  // the scales sum |(uv_i - uv) / |Q_i - P|| w. Slots without a vertex or with weight 0
  // take no part; every other vertex needs a UV.
  bool uvEvaluate(void* object, st_GCorePolygon* polygon, st_GCoreVertex* const* verts, const float* weights,
                  const float (*positions)[3], const Point& P, SpotGeometry& spot, int thread) const;

  const char* getUVMapName() const { return uvName_ ? uvName_->c_str() : nullptr; }
  // The caches the evaluations use, and those this projection owns (null for a copy
  // before its own NewTime).
  const std::vector<UVCache>* cachesInUse() const { return caches_ ? &caches_->caches : nullptr; }
  const std::vector<UVCache>* ownCaches() const { return own_ ? &own_->caches : nullptr; }
  const zantoCoreFuncs* coreServices() const { return core_; }

 private:
  // The caches in use and the once-per-frame report of a thread number without a cache.
  struct Caches {
    std::vector<UVCache> caches;
    std::atomic<bool> reported{false};
  };
  bool entry(void* object, st_GCorePolygon* polygon, st_GCoreVertex* const* verts, const float* weights,
             const float (*positions)[3], const double* worldPos, SpotGeometry& spot, int thread) const;

  const zantoCoreFuncs* core_ = nullptr;
  // Shared with the copies, as the caches are: a node copies the projection for every
  // sample, and the copy may neither allocate a name nor look a global up.
  std::shared_ptr<const std::string> uvName_;
  std::shared_ptr<Caches> own_;
  std::shared_ptr<Caches> caches_;
};
