/*
 * Stores each object's mesh (points, polygons and vertex maps) and hands out records through which
 * a module reads it. Editing calls change the stored mesh under the mutex, while a record shares
 * ownership of the mesh as it was when handed out. An edit to a shared mesh goes to a fresh copy,
 * so a record's entries can read without holding the mutex. The entries find the service through
 * self() on each call, and Reading counts the calls and their overlap. Layers are ordinary meshes
 * stored under an item id that carries the layer number.
 */
#include "simhost/Meshes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace simhost {

namespace {

// The low four bits hold the tag and the serial stands above them: serial 3 with tag 0x2 gives
// 0x32. The tag is not zero, so no id is null.
template <class T>
T* idFor(std::uintptr_t serial, std::uintptr_t tag) {
  // Ids are numbers, never addresses: a stale id cannot reach another element.
  return reinterpret_cast<T*>(tag | (serial << 4));
}
}  // namespace

SIMHOST_SERVICE(Meshes);

Meshes* Meshes::self() { return LiveInstances<Meshes>::current(); }

// One mesh call in progress: counts the call and how many overlap.
class Meshes::Reading {
 public:
  // Takes the mutex itself, so it must be constructed before the caller locks, as handOut does;
  // the other order would block the thread on itself. The overlap count rises before the lock, so
  // calls waiting for it are included. A null counter tracks overlap only.
  Reading(Meshes& m, int Counters::*counter) : m_(m) {
    const int now = ++m_.inside_;
    std::lock_guard<std::mutex> g(m_.mutex_);
    m_.counters_.maxConcurrent = std::max(m_.counters_.maxConcurrent, now);
    if (counter) ++(m_.counters_.*counter);
  }
  ~Reading() { --m_.inside_; }

 private:
  Meshes& m_;
};

// Provides no global of its own; the unused Host& is there because the registration builds every
// service from one.
Meshes::Meshes(Host&) { LiveInstances<Meshes>::add(this); }

Meshes::~Meshes() { LiveInstances<Meshes>::remove(this); }

// The caller must hold the mutex. Every edit has to get its mesh here, because this is where a
// mesh shared with a record is replaced by a copy. Point and polygon ids are plain values, so they
// mean the same in the copy.
Meshes::Mesh& Meshes::meshOf(LWItemID object) {
  std::shared_ptr<Mesh>& m = meshes_[object];
  if (!m)
    m = std::make_shared<Mesh>();
  else if (m.use_count() > 1)
    m = std::make_shared<Mesh>(*m);  // a handed-out record keeps the old one
  return *m;
}

st_GCoreVertex* Meshes::addVertex(LWItemID object, const std::array<float, 3>& position) {
  std::lock_guard<std::mutex> g(mutex_);
  Mesh& m = meshOf(object);
  auto* v = idFor<st_GCoreVertex>(++serial_, 0x1);
  m.vertexOrder.push_back(v);
  m.positions[v] = position;
  return v;
}

st_GCorePolygon* Meshes::addPolygon(LWItemID object, const std::vector<st_GCoreVertex*>& vertices,
                                    const std::string& surface) {
  std::lock_guard<std::mutex> g(mutex_);
  Mesh& m = meshOf(object);
  // Checked before anything is stored, so a refused polygon leaves the polygon lists as they were.
  for (st_GCoreVertex* v : vertices)
    if (!m.positions.count(v)) throw std::invalid_argument("simhost::Meshes: vertex of another mesh");
  auto* p = idFor<st_GCorePolygon>(++serial_, 0x2);
  m.polygonOrder.push_back(p);
  m.polygons[p] = {vertices, surface};
  return p;
}

// The caller must hold the mutex. Going through meshOf means the map returned belongs to a mesh
// that may be changed.
Meshes::VMap& Meshes::vmapOf(LWItemID object, FourCC type, const std::string& name) {
  Mesh& m = meshOf(object);
  auto it = m.vmaps.find({type, name});
  if (it == m.vmaps.end()) throw std::invalid_argument("simhost::Meshes: no such vertex map " + name);
  return it->second;
}

void Meshes::addVMap(LWItemID object, FourCC type, const std::string& name, int dimension) {
  std::lock_guard<std::mutex> g(mutex_);
  meshOf(object).vmaps[{type, name}].dimension = dimension;
}

void Meshes::setValue(LWItemID object, FourCC type, const std::string& name, st_GCoreVertex* vertex,
                      const std::vector<float>& value) {
  std::lock_guard<std::mutex> g(mutex_);
  VMap& map = vmapOf(object, type, name);
  // The size must match exactly: pntVGet copies the whole stored value into a buffer whose length
  // the module knows only from the dimension pntVSelect returned.
  if (value.size() != static_cast<std::size_t>(map.dimension))
    throw std::invalid_argument("simhost::Meshes: value of another dimension");
  map.values[vertex] = value;
}

void Meshes::setPolygonValue(LWItemID object, FourCC type, const std::string& name, st_GCoreVertex* vertex,
                             st_GCorePolygon* polygon, const std::vector<float>& value) {
  std::lock_guard<std::mutex> g(mutex_);
  VMap& map = vmapOf(object, type, name);
  if (value.size() != static_cast<std::size_t>(map.dimension))
    throw std::invalid_argument("simhost::Meshes: value of another dimension");
  // Kept apart from the point's own value, so one point can hold a different value in each polygon
  // that uses it.
  map.polygonValues[{vertex, polygon}] = value;
}

void Meshes::removeMesh(LWItemID object) {
  std::lock_guard<std::mutex> g(mutex_);
  // Drops only this map's share; records already handed out keep their mesh and go on answering.
  meshes_.erase(object);
}

bool Meshes::hasMesh(LWItemID object) const {
  std::lock_guard<std::mutex> g(mutex_);
  return meshes_.count(object) > 0;
}

std::vector<st_GCoreVertex*> Meshes::vertices(LWItemID object) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = meshes_.find(object);
  return it == meshes_.end() ? std::vector<st_GCoreVertex*>{} : it->second->vertexOrder;
}

std::vector<st_GCorePolygon*> Meshes::polygons(LWItemID object) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = meshes_.find(object);
  return it == meshes_.end() ? std::vector<st_GCorePolygon*>{} : it->second->polygonOrder;
}

std::array<float, 3> Meshes::position(LWItemID object, st_GCoreVertex* vertex) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = meshes_.find(object);
  // Throws where the list queries answer empty, since no position could be told apart from a real
  // one.
  if (it == meshes_.end() || !it->second->positions.count(vertex))
    throw std::invalid_argument("simhost::Meshes: no such vertex");
  return it->second->positions.at(vertex);
}

std::vector<st_GCoreVertex*> Meshes::polygonVertices(LWItemID object, st_GCorePolygon* polygon) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = meshes_.find(object);
  if (it == meshes_.end()) return {};
  auto p = it->second->polygons.find(polygon);
  return p == it->second->polygons.end() ? std::vector<st_GCoreVertex*>{} : p->second.first;
}

Meshes::Counters Meshes::counters() const {
  std::lock_guard<std::mutex> g(mutex_);
  return counters_;
}

void Meshes::resetCounters() {
  std::lock_guard<std::mutex> g(mutex_);
  // The number of calls in progress is not part of Counters, so a reset during a call leaves the
  // overlap count balanced.
  counters_ = Counters{};
}

int Meshes::liveRecords() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(records_.size());
}

HostMeshID Meshes::meshInfo(LWItemID object, int frozen) {
  Meshes* m = self();
  return m ? m->handOut(object, frozen) : nullptr;
}

// Item ids fit in 32 bits (Scene): a layer above 0 keeps the object's id in the low
// half and its number in the high half.
LWItemID Meshes::layer(LWItemID object, int n) {
  // Item 0x25 with layer 2 becomes 0x200000025. Masking first drops a layer number already
  // present, so a layer's id may be passed in place of the object's. Layer 0, or a negative
  // number, gives the object's plain id.
  const auto id = reinterpret_cast<std::uintptr_t>(object) & 0xFFFFFFFFu;
  return reinterpret_cast<LWItemID>(id | (static_cast<std::uintptr_t>(n < 0 ? 0 : n) << 32));
}

int Meshes::layerCount(LWItemID object) {
  Meshes* m = self();
  if (!m) return 0;
  std::lock_guard<std::mutex> g(m->mutex_);
  const auto id = reinterpret_cast<std::uintptr_t>(object) & 0xFFFFFFFFu;
  // Starts at 1, so an object without a mesh still reports one layer. The result is the highest
  // layer number plus one: meshes at 0 and 3 give 4, and hasLayer tells which of those exist.
  int count = 1;
  for (const auto& entry : m->meshes_) {
    const auto key = reinterpret_cast<std::uintptr_t>(entry.first);
    if ((key & 0xFFFFFFFFu) == id) count = std::max(count, static_cast<int>(key >> 32) + 1);
  }
  return count;
}

bool Meshes::hasLayer(LWItemID object, int n) {
  Meshes* m = self();
  // Negative numbers are refused here because layer() would turn them into 0 and answer for the
  // base layer.
  return m && n >= 0 && m->hasMesh(layer(object, n));
}

HostMeshID Meshes::layerMesh(LWItemID object, int n) {
  Meshes* m = self();
  return m && n >= 0 ? m->handOut(layer(object, n), 0) : nullptr;
}

HostMeshID Meshes::handOut(LWItemID object, int frozen) {
  Reading r(*this, nullptr);
  std::lock_guard<std::mutex> g(mutex_);
  // Noted before the search, so it is set even when the object has no mesh; the meshInfo count
  // rises only when a record is made.
  counters_.lastFrozen = frozen;
  auto it = meshes_.find(object);
  if (it == meshes_.end()) return nullptr;
  ++counters_.meshInfo;
  auto rec = std::make_unique<Record>();
  // This second owner is what makes meshOf copy before the next edit, which freezes the mesh for
  // the life of the record.
  rec->mesh = it->second;
  HostMesh& t = rec->table;
  t.priv = rec.get();
  // Each entry answers from its record, which lives until its destroy entry or the end
  // of this service; without a current service every entry answers neutrally.
  t.destroy = [](HostMesh* mesh) {
    Meshes* self = Meshes::self();
    if (!self || !mesh) return;
    Reading r(*self, &Counters::destroyed);
    std::lock_guard<std::mutex> g(self->mutex_);
    // Erases by the table's address, so a table not in the map changes nothing, though the call
    // has been counted.
    self->records_.erase(mesh);
  };
  t.scanPolygons = [](HostMesh* mesh, PolygonScanFunc* func, void* data) -> int {
    Meshes* self = Meshes::self();
    if (!self || !func) return 0;
    Record* rec = recordOf(mesh);
    if (!rec) return 0;
    // The ids are copied so that the callbacks run with no Reading alive. The first result other
    // than 0 stops the scan and becomes its answer.
    std::vector<st_GCorePolygon*> order;
    {
      Reading r(*self, &Counters::scans);
      order = rec->mesh->polygonOrder;
    }
    // The callback may read the mesh: it runs outside the counted call.
    for (st_GCorePolygon* p : order)
      if (int result = func(data, p)) return result;
    return 0;
  };
  t.polSize = [](HostMesh* mesh, st_GCorePolygon* polygon) -> int {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec) return 0;
    Reading r(*self, &Counters::polSize);
    // Read without the mutex: edits go to a copy while this record shares the mesh, so what it
    // points to does not change.
    auto it = rec->mesh->polygons.find(polygon);
    return it == rec->mesh->polygons.end() ? 0 : static_cast<int>(it->second.first.size());
  };
  t.polVertex = [](HostMesh* mesh, st_GCorePolygon* polygon, int k) -> st_GCoreVertex* {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec) return nullptr;
    Reading r(*self, &Counters::polVertex);
    auto it = rec->mesh->polygons.find(polygon);
    // k runs from 0 to polSize - 1; anything outside, or an unknown polygon, gives null.
    if (it == rec->mesh->polygons.end() || k < 0 || k >= static_cast<int>(it->second.first.size())) return nullptr;
    return it->second.first[static_cast<std::size_t>(k)];
  };
  t.polygonTag = [](HostMesh* mesh, st_GCorePolygon* polygon, FourCC type) -> const char* {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec || type != hostapi::kSurfaceTag) return nullptr;
    Reading r(*self, nullptr);
    auto it = rec->mesh->polygons.find(polygon);
    // The text belongs to the record's mesh, so the pointer should not be used after the record is
    // destroyed.
    return it == rec->mesh->polygons.end() ? nullptr : it->second.second.c_str();
  };
  t.basePosition = [](HostMesh* mesh, st_GCoreVertex* vertex, float position[3]) {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!position) return;
    // Zeros are written when the record or the vertex is missing, so the caller's array is filled
    // in either case.
    std::array<float, 3> p{0, 0, 0};
    if (rec) {
      Reading r(*self, nullptr);
      auto it = rec->mesh->positions.find(vertex);
      if (it != rec->mesh->positions.end()) p = it->second;
    }
    std::memcpy(position, p.data(), sizeof(float) * 3);
  };
  t.pntVLookup = [](HostMesh* mesh, FourCC type, const char* name) -> HostVMapID {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec || !name) return nullptr;
    Reading r(*self, &Counters::pntVLookup);
    auto it = rec->mesh->vmaps.find({type, name});
    if (it == rec->mesh->vmaps.end()) return nullptr;
    // The id is the address of the map inside this record's mesh, so it is valid only while that
    // mesh lives. The mesh stays unchanged; the cast only fits the handle's type.
    return reinterpret_cast<HostVMapID>(const_cast<VMap*>(&it->second));
  };
  t.pntVSelect = [](HostMesh* mesh, HostVMapID vmap) -> int {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec) return 0;
    Reading r(*self, &Counters::pntVSelect);
    // The choice is kept in the record, so pntVGet and pntVPGet need this call first, and users of
    // one record share it. A null map clears it and returns 0; otherwise the dimension tells how
    // many floats a value takes.
    rec->selected = reinterpret_cast<const VMap*>(vmap);
    return rec->selected ? rec->selected->dimension : 0;
  };
  t.pntVGet = [](HostMesh* mesh, st_GCoreVertex* vertex, float* value) -> int {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec || !rec->selected) return 0;
    Reading r(*self, &Counters::pntVGet);
    auto it = rec->selected->values.find(vertex);
    // A point without a value gives 0 and leaves the buffer untouched. Passing a null buffer only
    // asks whether there is a value.
    if (it == rec->selected->values.end()) return 0;
    if (value) std::copy(it->second.begin(), it->second.end(), value);
    return 1;
  };
  t.pntVPGet = [](HostMesh* mesh, st_GCoreVertex* vertex, st_GCorePolygon* polygon, float* value) -> int {
    Meshes* self = Meshes::self();
    Record* rec = self ? recordOf(mesh) : nullptr;
    if (!rec || !rec->selected) return 0;
    Reading r(*self, &Counters::pntVPGet);
    auto it = rec->selected->polygonValues.find({vertex, polygon});
    // Does not fall back to the point's own value; a caller that wants it must ask pntVGet next.
    if (it == rec->selected->polygonValues.end()) return 0;
    if (value) std::copy(it->second.begin(), it->second.end(), value);
    return 1;
  };
  // Taken before the move, which leaves rec null. The table sits inside the heap record, so its
  // address stays the same and serves both as the module's handle and as the key that destroy
  // erases.
  HostMesh* out = &rec->table;
  records_[out] = std::move(rec);
  return out;
}

}  // namespace simhost
