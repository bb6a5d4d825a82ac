/*
 * Turns a render sample into u, v, tangents and scales by blending the UVs of the vertices around
 * it. NewTime runs first, outside rendering: it resolves the map's row to a name and sizes one
 * cache per render thread. After that the shader and node entries share one path: entry turns away
 * samples that can have no UV, uvEvaluate refills the thread's cache when the object or polygon
 * changes and blends its entries, and the wrap step finishes the result. Only a refill touches the
 * host mesh, so samples that stay on one polygon run without the lock.
 */
#include "mapping/UVProjection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/CriticalSection.h"
#include "framework/LWMessage.h"
#include "framework/LightWave.h"
#include "framework/ObjectInfo.h"
#include "framework/SceneInfo.h"
#include "mapping/Texture.h"

namespace {

// Every mesh read of every UV cache of every projection; made while the module loads.
krv::CriticalSection& UVcSec() {
  static krv::CriticalSection section;
  return section;
}
[[maybe_unused]] const bool projectionUnitInit = (UVcSec(), true);

// What UVCache::at hands out for a vertex it does not find. It returns a reference, so the miss
// needs an object that outlives the call.
const uvVertex kNoUV{};

// The object ids whose lowest 16 bits are 0x7FFF carry no mesh of their own.
bool noMeshObject(void* object) { return (reinterpret_cast<std::uintptr_t>(object) & 0xFFFF) == 0x7FFF; }

void normalise(hkit::Vector3<double>& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A tangent of length 0 (all vertices with one UV) stays zero.
  if (!(len > 0) || !std::isfinite(len)) {
    // Also reached when the length is NaN, which fails the comparison, or has overflowed to
    // infinity.
    v = {0, 0, 0};
    return;
  }
  v = {v.x / len, v.y / len, v.z / len};
}

}  // namespace

// Neither read names a map: both use the one selected on the mesh, so setUVs selects it before it
// builds entries. The polygon's own value is tried first because a vertex on a seam has a
// different UV on each side.
uvVertex::uvVertex(hkit::MeshInfo& mesh, st_GCorePolygon* polygon, st_GCoreVertex* vertex) {
  HostMesh* m = mesh.getMesh();
  if (!m) return;
  float value[2] = {0.0f, 0.0f};
  if (m->pntVPGet && m->pntVPGet(m, vertex, polygon, value))
    valid = true;
  else if (m->pntVGet && m->pntVGet(m, vertex, value))
    valid = true;
  u = value[0];
  v = value[1];
}

const uvVertex& UVCache::at(st_GCoreVertex* vertex) const {
  for (int i = 0; i < recentCount; ++i)
    if (recent[i].first == vertex) return recent[i].second;
  // Looked up, never inserted: a sample allocates nothing.
  auto it = vertexMap.find(vertex);
  return it == vertexMap.end() ? kNoUV : it->second;
}

void UVCache::setUVs(void* o, st_GCorePolygon* p, const char* name) {
  if (!name) return;
  // The key is stored before the mesh is read, so a failed read is remembered too: the next sample
  // on this polygon finds it cached and not valid, and gives up without taking the lock again.
  object = o;
  polygon = p;
  hkit::ObjectInfo info;
  // Has to stay declared ahead of mesh: locals are destroyed in reverse order, which keeps the
  // mesh's release under the lock.
  krv::ScopedLock lock(UVcSec());
  const LWObjectInfo* oi = info.getGlobal();
  hkit::MeshInfo mesh(oi && oi->meshInfo ? oi->meshInfo(static_cast<LWItemID>(o), 1) : nullptr, true);
  HostMesh* m = mesh.getMesh();
  if (!m) {
    valid = false;
    recentCount = 0;
    return;
  }
  if (m->pntVLookup && m->pntVSelect) m->pntVSelect(m, m->pntVLookup(m, hostapi::kTextureVMap, name));
  vertexCount = m->polSize ? m->polSize(m, p) : 0;
  valid = false;
  recentCount = 0;
  for (int k = 0; k < vertexCount; ++k) {
    st_GCoreVertex* vertex = m->polVertex ? m->polVertex(m, p, k) : nullptr;
    const uvVertex entry(mesh, p, vertex);
    vertexMap[vertex] = entry;
    // One vertex with a UV is enough here. A polygon mapped only in part passes this test, and
    // uvEvaluate then checks each vertex it uses.
    valid = valid || entry.valid;
    // A vertex that comes twice keeps one slot, its latest entry (as the map does).
    bool seen = false;
    for (int i = 0; i < recentCount && !seen; ++i)
      if (recent[i].first == vertex) {
        recent[i].second = entry;
        seen = true;
      }
    // With a polygon of 10 vertices the first 8 land here and at() finds the other 2 in the map.
    if (!seen && recentCount < kRecent) recent[recentCount++] = {vertex, entry};
  }
  // The mesh goes back with `mesh`, before the lock is left.
}

// own_ is declared before caches_, so it is set when caches_ copies it. The vector starts empty,
// and until NewTime sizes it uvEvaluate refuses every thread number.
UVProjection::UVProjection(Texture* texture)
    : TextureProjection(texture),
      core_(static_cast<const zantoCoreFuncs*>(hkit::LookupGlobal(ZANTOCORE_GLOBAL, hostapi::kLookupTransient))),
      own_(std::make_shared<Caches>()),
      caches_(own_) {}

UVProjection::UVProjection(const UVProjection& o)
    : TextureProjection(o), core_(o.core_), uvName_(o.uvName_), caches_(o.caches_) {}

bool UVProjection::evaluate(const Point&, SpotGeometry&, int, const double*) const { return false; }

void UVProjection::NewTime(double t) {
  // Goes first because it refreshes uvMapIndex, which is read below.
  TextureProjection::NewTime(t);
  hkit::SceneInfo scene;
  const LWSceneInfo* s = scene.getGlobal();
  if (!s) return;
  uvName_.reset();
  // Row 0 means no map, so row 3 asks the host for map 2. When no name is found uvName_ stays null
  // and entry refuses the samples.
  if (uvMapIndex > 0) {
    hkit::SceneObjects objects;
    const LWObjectFuncs* f = objects.getGlobal();
    const char* name = f && f->vmapName ? f->vmapName(hostapi::kTextureVMap, uvMapIndex - 1) : nullptr;
    // A new string rather than a change to the old one, which existing copies of the projection
    // may still share.
    if (name) uvName_ = std::make_shared<const std::string>(name);
  }
  const int n = std::max(s->numThreads, hkit::LightWave::GetNumCores());
  if (!own_) own_ = std::make_shared<Caches>();
  // With 4 render threads on 8 processors this makes 8 caches, for threads 0 to 7. Growing the
  // vector moves its elements while uvEvaluate holds a reference to one, so no sample may be under
  // evaluation here.
  own_->caches.resize(static_cast<std::size_t>(std::max(n, 0)));
  own_->reported.store(false, std::memory_order_relaxed);
}

bool UVProjection::entry(void* object, st_GCorePolygon* polygon, st_GCoreVertex* const* verts, const float* weights,
                         const float (*positions)[3], const double* worldPos, SpotGeometry& spot, int thread) const {
  // The name test also protects the cache: setUVs returns at once on a null name, which would
  // leave the previous polygon's entries to be used for this one.
  if (noMeshObject(object) || hkit::LightWave::isModeler() || uvMapIndex == 0 || !uvName_) return false;
  if (!uvEvaluate(object, polygon, verts, weights, positions, {worldPos[0], worldPos[1], worldPos[2]}, spot, thread))
    return false;
  return wrap(spot);
}

bool UVProjection::Evaluate(const LWShaderAccess* a, SpotGeometry& spot, double& falloff) const {
  if (texture) texture->getFalloff().Evaluate({a->worldPos[0], a->worldPos[1], a->worldPos[2]}, false, falloff);
  return entry(a->objectID, a->polygon, a->verts, a->weights, a->vertsWPos, a->worldPos, spot, a->threadNumber);
}

bool UVProjection::Evaluate(const LWNodalAccess* a, SpotGeometry& spot) {
  // Unlike the base's node entry this rebuilds no rotation matrix, since the UVs do not depend on
  // the placement.
  return entry(a->objectID, a->polygon, a->verts, a->weights, a->vertsWPos, a->worldPos, spot, a->threadNumber);
}

bool UVProjection::uvEvaluate(void* object, st_GCorePolygon* polygon, st_GCoreVertex* const* verts,
                              const float* weights, const float (*positions)[3], const Point& P, SpotGeometry& spot,
                              int thread) const {
  Caches* caches = caches_.get();
  // With 8 caches, thread 8 is refused. The exchange lets only the first thread that finds the
  // flag clear show the message.
  if (!caches || thread < 0 || static_cast<std::size_t>(thread) >= caches->caches.size()) {
    // Once per frame, not once per sample; the sample gets no value.
    if (caches && !caches->reported.exchange(true, std::memory_order_relaxed))
      hkit::LWMessage::Error("zantoMap: the UV projection has no cache for render thread",
                             std::to_string(thread).c_str());
    return false;
  }
  UVCache& cache = caches->caches[static_cast<std::size_t>(thread)];
  if (!cache.isCached(object, polygon)) cache.setUVs(object, polygon, getUVMapName());
  if (!cache.valid) return false;

  // Slots without a vertex or with weight 0 (a triangle's fourth) take no part.
  bool used[4];
  const uvVertex* e[4];
  // D and L are filled only for used vertices with a valid UV. The second loop can read them
  // because it runs only when all used vertices had one.
  hkit::Vector3<double> D[4];
  double L[4];
  spot.uv.u = 0.0;
  spot.uv.v = 0.0;
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    used[i] = verts[i] && weights[i] != 0.0f;
    if (!used[i]) continue;
    e[i] = &cache.at(verts[i]);
    if (e[i]->valid) {
      spot.uv.u += weights[i] * e[i]->u;
      spot.uv.v += weights[i] * e[i]->v;
      D[i] = {static_cast<double>(positions[i][0]) - P.x, static_cast<double>(positions[i][1]) - P.y,
              static_cast<double>(positions[i][2]) - P.z};
      L[i] = std::sqrt(D[i].x * D[i].x + D[i].y * D[i].y + D[i].z * D[i].z);
    }
    all = all && e[i]->valid;
  }
  // The spot's uv may already hold a partial sum, so a caller has to go by the result and not by
  // the spot.
  if (!all) return false;

  spot.UScale = 0.0;
  spot.VScale = 0.0;
  hkit::Vector3<double>& UT = spot.UTangent;
  hkit::Vector3<double>& VT = spot.VTangent;
  // A second pass, because du and dv are measured from the finished sum. Vertices with u 0, 1, 0
  // and weights 0.25, 0.5, 0.25 give u = 0.5 and du -0.5, 0.5, -0.5; if each lies 2 units away,
  // UScale becomes 0.25.
  for (int i = 0; i < 4; ++i) {
    if (!used[i]) continue;
    const double du = e[i]->u - spot.uv.u;
    const double dv = e[i]->v - spot.uv.v;
    const double w = weights[i];
    UT = {UT.x + w * du * D[i].x, UT.y + w * du * D[i].y, UT.z + w * du * D[i].z};
    VT = {VT.x + w * dv * D[i].x, VT.y + w * dv * D[i].y, VT.z + w * dv * D[i].z};
    // A sample on a vertex has no distance to it: that term is left out, never 0 / 0.
    if (L[i] == 0.0) continue;
    // The absolute value keeps vertices on opposite sides of the sample from cancelling each
    // other.
    spot.UScale += std::fabs(du / L[i]) * w;
    spot.VScale += std::fabs(dv / L[i]) * w;
  }
  normalise(UT);
  normalise(VT);
  // Flipped last, since dv above needs the unflipped sum: 0.25 leaves as 0.75, and the wrap step
  // works on that.
  spot.uv.v = 1.0 - spot.uv.v;
  return true;
}
