/*
 * Keeps a simulated scene of items, surfaces, cameras and time, and offers it to a module through
 * tables of callbacks. The constructor fills the tables with lambdas that capture nothing, find
 * the current scene at each call and look the caller's id up in it, then hands the tables to the
 * host. Test code builds the scene through the add and set methods, whose keyed channels are
 * evaluated only when a value is asked for at a time. Items refer to one another by id, so every
 * parent or camera reference is resolved by a search. Methods that take the recursive mutex may
 * call one another; helpers that return pointers to items or surfaces take no lock and rely on the
 * caller's.
 */
#include "simhost/Scene.h"

#include <atomic>
#include <cmath>
#include <set>
#include <stdexcept>

#include "simhost/Meshes.h"

namespace simhost {

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

// Points are row vectors here, so the product applies a first and then b. Both local() and world()
// depend on that order.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) m[r][c] += a[r][k] * b[k][c];
  return m;
}

// Only the first three entries count. A zero-length row gives the zero vector instead of a
// division by zero.
Vec3 unit(const std::array<double, 4>& row) {
  const double len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  if (len == 0) return {0, 0, 0};
  return {row[0] / len, row[1] / len, row[2] / len};
}

// The world orientation stops at the root; a cycle cannot be built (setParent refuses).
constexpr int kMaxDepth = 10000;
// A camera's zoom factor without keys.
constexpr double kZoom = 3.2;
}  // namespace

SIMHOST_SERVICE(Scene);

Scene* Scene::self() { return LiveInstances<Scene>::current(); }

Scene::Scene(Host& host) {
  LiveInstances<Scene>::add(this);
  // The value tables outlive one host: each new scene starts them afresh.
  sceneInfo_ = LWSceneInfo{};
  time_ = LWTimeInfo{};
  // Every entry reaches the current scene and answers neutrally when there is none (the
  // module may call a table it kept after its host is gone).
  itemInfo_.first = [](HostItemType t, LWItemID p) { return self() ? self()->first(t, p) : nullptr; };
  itemInfo_.next = [](LWItemID i) { return self() ? self()->next(i) : nullptr; };
  itemInfo_.parent = [](LWItemID i) -> LWItemID {
    return locked(static_cast<LWItemID>(nullptr), [i](Scene& s) -> LWItemID {
      const Item* it = s.find(i);
      return it ? it->parent : nullptr;
    });
  };
  // An unknown id answers -1, since 0 and above may be a real item type.
  itemInfo_.type = [](LWItemID i) -> HostItemType {
    return locked(-1, [i](Scene& s) {
      const Item* it = s.find(i);
      return it ? it->type : -1;
    });
  };
  // The pointer leads into the item's own string: it holds until the item is renamed or removed.
  // Adding other items does not move it, as items_ is a list.
  itemInfo_.name = [](LWItemID i) -> const char* {
    return locked(static_cast<const char*>(nullptr), [i](Scene& s) -> const char* {
      const Item* it = s.find(i);
      return it ? it->name.c_str() : nullptr;
    });
  };
  // All three components are written in any case, as zeros when no scene is current, so the
  // caller's vector is not left unset.
  itemInfo_.param = [](LWItemID i, int which, HostTime t, HostVector v) {
    const Vec3 p = self() ? self()->param(i, which, t) : Vec3{0, 0, 0};
    for (int k = 0; k < 3; ++k) v[k] = p[static_cast<std::size_t>(k)];
  };
  itemInfo_.server = [](LWItemID i, const char* cls, int index) {
    return self() ? self()->server(i, cls, index) : nullptr;
  };

  objectFuncs_.numObjects = [] {
    return locked(0, [](Scene& s) { return static_cast<int>(s.items(hostapi::kObjectItem).size()); });
  };
  // An object without a file name answers null, not an empty string; refName below keeps the same
  // rule.
  objectFuncs_.filename = [](int i) -> const char* {
    return locked(static_cast<const char*>(nullptr), [i](Scene& s) -> const char* {
      const Item* o = s.object(i);
      return o && !o->fileName.empty() ? o->fileName.c_str() : nullptr;
    });
  };
  objectFuncs_.refName = [](int i) -> const char* {
    return locked(static_cast<const char*>(nullptr), [i](Scene& s) -> const char* {
      const Item* o = s.object(i);
      return o && !o->refName.empty() ? o->refName.c_str() : nullptr;
    });
  };
  // Looks up with find because operator[] would add an empty entry for each type merely asked
  // about.
  objectFuncs_.numVMaps = [](FourCC type) {
    return locked(0, [type](Scene& s) {
      auto it = s.vmaps_.find(type);
      return it == s.vmaps_.end() ? 0 : static_cast<int>(it->second.size());
    });
  };
  objectFuncs_.vmapName = [](FourCC type, int index) -> const char* {
    return locked(static_cast<const char*>(nullptr), [type, index](Scene& s) -> const char* {
      auto it = s.vmaps_.find(type);
      // An unknown type and an index outside the list are both counted as reads past the end. With
      // two maps of a type, indices 0 and 1 answer and index 2 adds one to the count.
      if (it == s.vmaps_.end() || index < 0 || index >= static_cast<int>(it->second.size())) {
        ++s.vmapPastCount_;
        return nullptr;
      }
      return it->second[static_cast<std::size_t>(index)].c_str();
    });
  };

  // An object's layers are the meshes the mesh service holds for its item.
  objectFuncs_.layerCount = [](int i) {
    // Only the id leaves the callback, not the item pointer, so the mesh service is called after
    // the scene lookup is over and cannot be left with a pointer to an item removed meanwhile.
    const LWItemID item = locked(static_cast<LWItemID>(nullptr), [i](Scene& s) -> LWItemID {
      const Item* o = s.object(i);
      return o ? o->id : nullptr;
    });
    return item ? Meshes::layerCount(item) : 0;
  };
  objectFuncs_.hasLayer = [](int i, int n) {
    const LWItemID item = locked(static_cast<LWItemID>(nullptr), [i](Scene& s) -> LWItemID {
      const Item* o = s.object(i);
      return o ? o->id : nullptr;
    });
    return item && Meshes::hasLayer(item, n) ? 1 : 0;
  };
  objectFuncs_.layerMesh = [](int i, int n) -> HostMeshID {
    const LWItemID item = locked(static_cast<LWItemID>(nullptr), [i](Scene& s) -> LWItemID {
      const Item* o = s.object(i);
      return o ? o->id : nullptr;
    });
    return item ? Meshes::layerMesh(item, n) : nullptr;
  };

  // Objects carry the geometry that the mesh service holds for them.
  objectInfo_.meshInfo = [](LWItemID o, int frozen) -> HostMeshID { return Meshes::meshInfo(o, frozen); };

  sceneInfo_.renderCamera = [](HostTime t) -> LWItemID {
    return locked(static_cast<LWItemID>(nullptr), [t](Scene& s) -> LWItemID {
      const Item* c = s.renderCamera(t);
      return c ? c->id : nullptr;
    });
  };

  cameraInfo_.zoomFactor = [](LWItemID c, HostTime t) {
    return locked(0.0, [c, t](Scene& s) {
      const Item* it = s.find(c);
      return it && it->type == hostapi::kCameraItem ? it->zoom.value(t, kZoom) : 0.0;
    });
  };
  // Full angles in radians, both 0 for anything but a camera or when zoom or height is not
  // positive. At 640 x 480, square pixels and zoom 3.2, the horizontal one is 2 * atan(640 /
  // 1536), about 0.790, and the vertical one 2 * atan(1 / 3.2), about 0.606. The results gather in
  // locals so that either output pointer may be null.
  cameraInfo_.fovAngles = [](LWItemID c, HostTime t, double* h, double* v) {
    double fh = 0, fv = 0;
    locked(0, [&](Scene& s) {
      const Item* it = s.find(c);
      if (!it || it->type != hostapi::kCameraItem) return 0;
      const double zoom = it->zoom.value(t, kZoom);
      if (zoom > 0 && it->height > 0) {
        fh = 2 * std::atan(it->width * it->pixelAspect.value(t, 1.0) / (it->height * zoom));
        fv = 2 * std::atan(1 / zoom);
      }
      return 0;
    });
    if (h) *h = fh;
    if (v) *v = fv;
  };
  cameraInfo_.resolution = [](LWItemID c, int* w, int* h) {
    int cw = 0, ch = 0;
    locked(0, [&](Scene& s) {
      if (const Item* it = s.find(c); it && it->type == hostapi::kCameraItem) {
        cw = it->width;
        ch = it->height;
      }
      return 0;
    });
    if (w) *w = cw;
    if (h) *h = ch;
  };
  cameraInfo_.pixelAspect = [](LWItemID c, HostTime t) {
    return locked(1.0, [c, t](Scene& s) {
      const Item* it = s.find(c);
      return it && it->type == hostapi::kCameraItem ? it->pixelAspect.value(t, 1.0) : 1.0;
    });
  };

  surfaceFuncs_.first = []() -> HostSurfaceID {
    return locked(static_cast<HostSurfaceID>(nullptr), [](Scene& s) -> HostSurfaceID {
      return s.surfaces_.empty() ? nullptr : s.surfaces_.front().id;
    });
  };
  // The iterator steps on before the test, so the last surface answers null instead of reading
  // past the end. An unknown id answers null as well.
  surfaceFuncs_.next = [](HostSurfaceID id) -> HostSurfaceID {
    return locked(static_cast<HostSurfaceID>(nullptr), [id](Scene& s) -> HostSurfaceID {
      auto& list = s.surfaces_;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id) return ++it == list.end() ? nullptr : it->id;
      return nullptr;
    });
  };
  surfaceFuncs_.name = [](HostSurfaceID id) -> const char* {
    return locked(static_cast<const char*>(nullptr), [id](Scene& s) -> const char* {
      const Surface* f = s.surface(id);
      return f ? f->name.c_str() : nullptr;
    });
  };
  surfaceFuncs_.sceneObject = [](HostSurfaceID id) -> const char* {
    return locked(static_cast<const char*>(nullptr), [id](Scene& s) -> const char* {
      const Surface* f = s.surface(id);
      return f ? f->object.c_str() : nullptr;
    });
  };
  surfaceFuncs_.channelGroup = [](HostSurfaceID id) -> HostGroupID {
    return locked(static_cast<HostGroupID>(nullptr), [id](Scene& s) -> HostGroupID {
      const Surface* f = s.surface(id);
      return f ? f->group : nullptr;
    });
  };
  // A null channel name is turned away before the lookup, which needs a real string.
  surfaceFuncs_.channelTexture = [](HostSurfaceID id, const char* channel) -> HostTextureID {
    return locked(static_cast<HostTextureID>(nullptr), [id, channel](Scene& s) -> HostTextureID {
      const Surface* f = s.surface(id);
      if (!f || !channel) return nullptr;
      auto it = f->textures.find(channel);
      return it == f->textures.end() ? nullptr : it->second;
    });
  };

  // No camera exists yet, so the refresh writes the 640 x 480, square-pixel fallback. The tables
  // are complete before the host receives their addresses.
  sceneInfo_.numThreads = 1;
  refreshSceneInfo();
  host.provide(hostapi::kItemInfoGlobal, &itemInfo_);
  host.provide(hostapi::kObjectFuncsGlobal, &objectFuncs_);
  host.provide(hostapi::kObjectInfoGlobal, &objectInfo_);
  host.provide(hostapi::kSceneInfoGlobal, &sceneInfo_);
  host.provide(hostapi::kCameraInfoGlobal, &cameraInfo_);
  host.provide(hostapi::kTimeInfoGlobal, &time_);
  host.provide(hostapi::kServerInfoGlobal, &serverInfo_);
  host.provide(hostapi::kSurfaceFuncsGlobal, &surfaceFuncs_);
}

Scene::~Scene() { LiveInstances<Scene>::remove(this); }

// ---------------------------------------------------------------- items

Scene::Item* Scene::find(LWItemID id) {
  // A null id matches nothing, which is what ends the walks up the parent chain at a root.
  if (!id) return nullptr;
  for (Item& i : items_)
    if (i.id == id) return &i;
  return nullptr;
}

// The cast only reuses the search above, which changes nothing itself.
const Scene::Item* Scene::find(LWItemID id) const { return const_cast<Scene*>(this)->find(id); }

// For setters, where an unknown id is a caller's mistake and throws; queries use find and answer
// neutrally. The reference is valid while the item stays in the list.
Scene::Item& Scene::at(LWItemID id) {
  Item* i = find(id);
  if (!i) throw std::invalid_argument("simhost::Scene: no such item");
  return *i;
}

// The type plus one goes into bits 28 to 31 and the serial into the lower 28, so type 0 with
// serial 1 gives 0x10000001. Surfaces draw on the same serial, which is not reset when items are
// removed.
LWItemID Scene::freshID(int type) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::uintptr_t id = (static_cast<std::uintptr_t>((type + 1) & 0xF) << 28) | (++serial_ & 0x0FFFFFFFu);
  return reinterpret_cast<LWItemID>(id);
}

// The parent is checked before anything changes, so a throw leaves the scene as it was. Appending
// fixes the order in which first, next and items report.
LWItemID Scene::addItem(int type, const std::string& name, LWItemID parent) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (parent && !find(parent)) throw std::invalid_argument("simhost::Scene: no such parent");
  Item item;
  item.id = freshID(type);
  item.type = type;
  item.name = name;
  item.parent = parent;
  items_.push_back(std::move(item));
  // The new item may be the first camera and so become the render camera.
  refreshSceneInfo();
  return items_.back().id;
}

// Holds the lock over both steps so that no other thread sees the object without its names; this
// needs the mutex to be recursive.
LWItemID Scene::addObject(const std::string& name, const std::string& fileName, const std::string& refName) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  LWItemID id = addItem(hostapi::kObjectItem, name);
  setObjectNames(id, fileName, refName);
  return id;
}

// Children of the removed item become roots, and their local motion then counts as world motion.
// Camera switches that name it stay in the map, where renderCamera(time) passes over them. An
// unknown id changes nothing.
void Scene::removeItem(LWItemID id) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  items_.remove_if([id](const Item& i) { return i.id == id; });
  for (Item& i : items_)
    if (i.parent == id) i.parent = nullptr;
  if (renderCamera_ == id) renderCamera_ = nullptr;
  refreshSceneInfo();
}

void Scene::renameItem(LWItemID id, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  at(id).name = name;
}

// Climbs from the new parent to its root and throws if it meets the item itself. If B is under A,
// setParent(A, B) visits B, then A, and is refused before the parent is written. A null parent
// detaches the item, and an unknown one throws through at().
void Scene::setParent(LWItemID id, LWItemID parent) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Item& item = at(id);
  for (LWItemID p = parent; p; p = at(p).parent)
    if (p == id) throw std::invalid_argument("simhost::Scene: parent cycle");
  item.parent = parent;
}

void Scene::setObjectNames(LWItemID id, const std::string& fileName, const std::string& refName) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Item& item = at(id);
  item.fileName = fileName;
  item.refName = refName;
}

void Scene::setPosition(LWItemID id, const Vec3& v, double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Item& item = at(id);
  for (int k = 0; k < 3; ++k) item.position[k].setKey(time, v[static_cast<std::size_t>(k)]);
}

// The components are heading, pitch and bank in that order, in radians, as local() reads them.
void Scene::setRotation(LWItemID id, const Vec3& v, double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Item& item = at(id);
  for (int k = 0; k < 3; ++k) item.rotation[k].setKey(time, v[static_cast<std::size_t>(k)]);
}

void Scene::setScaling(LWItemID id, const Vec3& v, double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Item& item = at(id);
  for (int k = 0; k < 3; ++k) item.scaling[k].setKey(time, v[static_cast<std::size_t>(k)]);
}

// A null id adds to the scene's own servers, not an item's; an unknown id throws. The order of
// adding decides the index that server() answers to.
void Scene::addServer(LWItemID id, const std::string& serverClass, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  (id ? at(id).servers : sceneServers_).emplace_back(serverClass, name);
}

std::vector<LWItemID> Scene::items(int type) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  std::vector<LWItemID> out;
  for (const Item& i : items_)
    if (i.type == type) out.push_back(i.id);
  return out;
}

bool Scene::hasItem(LWItemID id) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  return find(id) != nullptr;
}

// Climbs through any number of nested bones to the first ancestor that is not one. A bone under a
// bone under an object belongs to that object; a chain that ends elsewhere has no owner and gives
// null.
const Scene::Item* Scene::ownerObject(const Item& bone) const {
  const Item* p = find(bone.parent);
  for (int depth = 0; p && p->type == hostapi::kBoneItem && depth < kMaxDepth; ++depth) p = find(p->parent);
  return p && p->type == hostapi::kObjectItem ? p : nullptr;
}

// The parent matters only for bones and is ignored for other types. Bones match by owning object,
// so nested ones count too, and a null parent finds none.
LWItemID Scene::first(int type, LWItemID parent) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (const Item& i : items_) {
    if (i.type != type) continue;
    if (type != hostapi::kBoneItem) return i.id;
    const Item* owner = ownerObject(i);
    if (parent && owner && owner->id == parent) return i.id;
  }
  return nullptr;
}

// Continues in list order among items of the same type and, for bones, of the same owner. With
// bone a of object O, bone b of object P and bone c of O, next(a) is c. Removing the current item
// breaks a walk, since its id is then unknown and answers null.
LWItemID Scene::next(LWItemID id) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  auto it = items_.begin();
  while (it != items_.end() && it->id != id) ++it;
  if (it == items_.end()) return nullptr;
  const Item& from = *it;
  const Item* owner = from.type == hostapi::kBoneItem ? ownerObject(from) : nullptr;
  for (++it; it != items_.end(); ++it) {
    if (it->type != from.type) continue;
    if (from.type != hostapi::kBoneItem || ownerObject(*it) == owner) return it->id;
  }
  return nullptr;
}

// The index counts from 1 within the class: with X:a, Y:b, X:c, index 2 of class X gives "c", and
// index 0 gives null. A null id searches the scene's own servers.
const char* Scene::server(LWItemID id, const char* serverClass, int index) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const std::vector<std::pair<std::string, std::string>>* list = &sceneServers_;
  if (id) {
    const Item* item = find(id);
    if (!item) return nullptr;
    list = &item->servers;
  }
  int n = 0;
  for (const auto& s : *list)
    if (serverClass && s.first == serverClass && ++n == index) return s.second.c_str();
  return nullptr;
}

// The index counts objects only, from 0, as n advances only on a type match. It shifts down when
// an earlier object is removed, unlike an id.
const Scene::Item* Scene::object(int index) const {
  int n = 0;
  for (const Item& i : items_)
    if (i.type == hostapi::kObjectItem && n++ == index) return &i;
  return nullptr;
}

// ---------------------------------------------------------------- motion

Scene::Matrix Scene::local(const Item& item, double time, bool withScale) const {
  // Heading turns about Y, pitch about X and bank about Z. A heading of pi / 2 makes the third row
  // of rh (1, 0, 0), so the item then faces +X.
  const double h = item.rotation[0].value(time, 0), p = item.rotation[1].value(time, 0),
               b = item.rotation[2].value(time, 0);
  Matrix rh = identity(), rp = identity(), rb = identity();
  rh[0] = {std::cos(h), 0, -std::sin(h), 0};
  rh[2] = {std::sin(h), 0, std::cos(h), 0};
  rp[1] = {0, std::cos(p), std::sin(p), 0};
  rp[2] = {0, -std::sin(p), std::cos(p), 0};
  rb[0] = {std::cos(b), std::sin(b), 0, 0};
  rb[1] = {-std::sin(b), std::cos(b), 0, 0};
  // With row vectors this banks first, then pitches, then turns to the heading. Another order
  // would give other orientations as soon as two angles are set.
  Matrix m = multiply(multiply(rb, rp), rh);
  // Scaling whole rows stretches along the item's own axes, before the rotation.
  for (int r = 0; r < 3; ++r) {
    const double s = withScale ? item.scaling[r].value(time, 1) : 1;
    for (int c = 0; c < 3; ++c) m[r][c] *= s;
  }
  // Without scale the position is dropped too, which leaves a pure rotation for the direction
  // vectors.
  for (int c = 0; c < 3; ++c) m[3][c] = withScale ? item.position[c].value(time, 0) : 0;
  return m;
}

Scene::Matrix Scene::world(const Item& item, double time, bool withScale) const {
  // Each ancestor is multiplied on the right, so it acts after the item's own motion. A child at x
  // = 1 under a parent at x = 5 with scale 2 ends at 1 * 2 + 5 = 7.
  Matrix m = local(item, time, withScale);
  const Item* p = find(item.parent);
  for (int depth = 0; p && depth < kMaxDepth; ++depth, p = find(p->parent)) m = multiply(m, local(*p, time, withScale));
  return m;
}

// Position, rotation and scaling are the item's own channel values, relative to its parent; the
// directions and the world position go through the whole chain. An unknown item or parameter gives
// zeros.
Vec3 Scene::param(LWItemID id, int which, double time) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Item* item = find(id);
  if (!item) return {0, 0, 0};
  auto channels = [time](const KeyedChannel* c, double fallback) {
    return Vec3{c[0].value(time, fallback), c[1].value(time, fallback), c[2].value(time, fallback)};
  };
  switch (which) {
    case hostapi::kParamPosition:
      return channels(item->position, 0);
    case hostapi::kParamRotation:
      return channels(item->rotation, 0);
    case hostapi::kParamScaling:
      return channels(item->scaling, 1);
    case hostapi::kParamRight:
    case hostapi::kParamUp:
    case hostapi::kParamForward:
      // The rows of the matrix are the item's X, Y and Z axes in the world, so the subtraction
      // needs the right, up and forward constants to be consecutive in that order. Scale is left
      // out because uneven scaling in a parent would skew the axes.
      return unit(world(*item, time, false)[static_cast<std::size_t>(which - hostapi::kParamRight)]);
    case hostapi::kParamWorldPosition: {
      const Matrix m = world(*item, time, true);
      return {m[3][0], m[3][1], m[3][2]};
    }
    default:
      return {0, 0, 0};
  }
}

// The point is a row vector with an implied fourth component of 1, which is why row 3 is added
// unscaled. An unknown item leaves the point as it is.
Vec3 Scene::toWorld(LWItemID id, const Vec3& point, double time) const {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  const Item* item = find(id);
  if (!item) return point;
  const Matrix m = world(*item, time, true);
  Vec3 out{};
  for (std::size_t c = 0; c < 3; ++c)
    out[c] = point[0] * m[0][c] + point[1] * m[1][c] + point[2] * m[2][c] + m[3][c];
  return out;
}

// ---------------------------------------------------------------- objects, surfaces, cameras, time

void Scene::addVMap(FourCC type, const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Names are not checked for duplicates: one added twice is counted and listed twice.
  vmaps_[type].push_back(name);
}

HostSurfaceID Scene::addSurface(const std::string& name, const std::string& objectRefName) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // Ids are numbers, never addresses: the module only hands them back.
  auto id = reinterpret_cast<HostSurfaceID>(static_cast<std::uintptr_t>(0x50000000u + ++serial_));
  // The object name is stored without a check that such an object exists. Group and textures stay
  // empty until their setters run.
  surfaces_.push_back({id, name, objectRefName, nullptr, {}});
  return id;
}

// An unknown surface is passed over without an exception, unlike an unknown item in the item
// setters.
void Scene::setSurfaceGroup(HostSurfaceID surface, HostGroupID group) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (Surface& s : surfaces_)
    if (s.id == surface) s.group = group;
}

void Scene::setChannelTexture(HostSurfaceID surface, const std::string& channel, HostTextureID texture) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  for (Surface& s : surfaces_)
    if (s.id == surface) s.textures[channel] = texture;
}

const Scene::Surface* Scene::surface(HostSurfaceID id) const {
  for (const Surface& s : surfaces_)
    if (s.id == id) return &s;
  return nullptr;
}

// upper_bound finds the first switch later than the time, so the loop steps back before each read.
// With switches to A at 0 and B at 2, time 3 gives B, or A once B is removed; time -1 has no
// earlier switch and falls back to the untimed choice.
const Scene::Item* Scene::renderCamera(double time) const {
  // The latest switch at or before the time that names a camera still in the scene.
  for (auto it = cameraSwitches_.upper_bound(time); it != cameraSwitches_.begin();)
    if (const Item* c = find((--it)->second)) return c;
  return renderCamera();
}

// The camera set explicitly wins, then the first one in the list, then null.
const Scene::Item* Scene::renderCamera() const {
  if (const Item* c = find(renderCamera_)) return c;
  for (const Item& i : items_)
    if (i.type == hostapi::kCameraItem) return &i;
  return nullptr;
}

// Must run after any change to the cameras or the chosen one, since the table holds copies. It
// takes the untimed camera and the pixel aspect at time 0, so timed switches do not show here.
void Scene::refreshSceneInfo() {
  const Item* c = renderCamera();
  sceneInfo_.frameWidth = c ? c->width : 640;
  sceneInfo_.frameHeight = c ? c->height : 480;
  sceneInfo_.pixelAspect = c ? c->pixelAspect.value(0, 1.0) : 1.0;
}

// Null clears the choice, and the first camera in the list takes over.
void Scene::setRenderCamera(LWItemID camera) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (camera && at(camera).type != hostapi::kCameraItem) throw std::invalid_argument("simhost::Scene: not a camera");
  renderCamera_ = camera;
  refreshSceneInfo();
}

// Null is not accepted here, as at() throws on it. A second switch at the same time replaces the
// first.
void Scene::switchRenderCamera(LWItemID camera, double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  if (at(camera).type != hostapi::kCameraItem) throw std::invalid_argument("simhost::Scene: not a camera");
  cameraSwitches_[time] = camera;
}

void Scene::setZoomFactor(LWItemID camera, double zoom, double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  at(camera).zoom.setKey(time, zoom);
}

void Scene::setResolution(LWItemID camera, int width, int height) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  Item& c = at(camera);
  c.width = width;
  c.height = height;
  refreshSceneInfo();
}

void Scene::setPixelAspect(LWItemID camera, double aspect, double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  at(camera).pixelAspect.setKey(time, aspect);
  refreshSceneInfo();
}

void Scene::setRenderThreads(int threads) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  sceneInfo_.numThreads = threads;
}

void Scene::setFramesPerSecond(double fps) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A rate of zero or less is ignored, which keeps the division in setFrame valid. The current
  // time and frame are not recomputed until the next setFrame or setTime.
  if (fps > 0) fps_ = fps;
}

void Scene::setFrame(int frame) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  time_.frame = frame;
  time_.time = frame / fps_;
}

void Scene::setTime(double time) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  time_.time = time;
  // The small addition rescues times that rounding leaves just under a whole frame: at 100 frames
  // per second, 0.29 * 100 comes out slightly below 29 and would floor to 28. Floor also sends
  // times just before zero to frame -1, where a plain cast would give 0.
  time_.frame = static_cast<int>(std::floor(time * fps_ + 1e-9));
}

// ---------------------------------------------------------------- id changes

std::vector<LWItemID> Scene::changeIDs(const std::vector<std::pair<LWItemID, LWItemID>>& pairs) {
  std::vector<LWItemID> list;
  std::vector<ChangeIDListener> listeners;
  {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Each id is looked up once in the pairs and the result is not mapped again, so A to B
    // together with B to A is a clean swap. Null stays null, and the first pair for an id wins.
    auto mapped = [&pairs](LWItemID id) {
      for (const auto& p : pairs)
        if (id && p.first == id) return p.second;
      return id;
    };
    // All new ids are tested before the first is written, so a collision throws with the scene
    // unchanged.
    std::set<LWItemID> seen;
    for (const Item& i : items_)
      if (!seen.insert(mapped(i.id)).second) throw std::invalid_argument("simhost::Scene: ids would collide");
    // Parents, the render camera and the switches go through the same mapping, because they hold
    // ids and would otherwise point at nothing.
    for (Item& i : items_) {
      i.id = mapped(i.id);
      i.parent = mapped(i.parent);
    }
    renderCamera_ = mapped(renderCamera_);
    for (auto& c : cameraSwitches_) c.second = mapped(c.second);
    for (const auto& p : pairs) {
      list.push_back(p.first);
      list.push_back(p.second);
    }
    // The list is flat, old id then new id, closed by two nulls: one pair A to B gives A, B, null,
    // null. Pairs whose old id is not in the scene are listed too.
    list.push_back(nullptr);
    list.push_back(nullptr);
    // Copying the listeners lets one of them add or remove listeners during the calls without
    // disturbing the loop. One removed after this point is still called this time.
    for (const auto& l : listeners_) listeners.push_back(l.second);
  }
  // Listeners run without the lock, as instance callbacks would.
  for (const auto& l : listeners) l(list.data());
  return list;
}

// The returned handle is the key for removal. The counter only moves forward, so a handle is not
// given out again after its listener is gone.
int Scene::addChangeIDListener(ChangeIDListener listener) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  listeners_[nextListener_] = std::move(listener);
  return nextListener_++;
}

void Scene::removeChangeIDListener(int handle) {
  std::lock_guard<std::recursive_mutex> g(mutex_);
  // A handle that is unknown or already removed has no effect.
  listeners_.erase(handle);
}

}  // namespace simhost
