/*
 * Keeps host textures and their ordered layers, and answers the module through two static function
 * tables that the constructor fills and hands to the host. The table entries get no service
 * argument, so each finds the current one through self() and works on its state under mutex_. That
 * mutex is not recursive: code already holding it calls the unlocked helpers find() and add(),
 * while addLayer() and param() lock for themselves. Test code sets up textures, withholds tags or
 * refuses new layers through the members, and the module meets the result on its next call.
 */
#include "simhost/Textures.h"

#include <atomic>
#include <cstring>

namespace simhost {

namespace {
}  // namespace

SIMHOST_SERVICE(Textures);

Textures* Textures::self() { return LiveInstances<Textures>::current(); }

Textures::Textures(Host& host) {
  LiveInstances<Textures>::add(this);
  // Every entry reaches the current service and answers neutrally when there is none.
  textureFuncs_.firstLayer = [](HostTextureID t) -> HostTextureLayerID {
    Textures* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    // layers_ holds the layers of all textures in one list, in the order added, so the first match
    // is the oldest layer of this texture.
    for (const Layer& l : s->layers_)
      if (l.texture == t) return l.id;
    return nullptr;
  };
  textureFuncs_.lastLayer = [](HostTextureID t) -> HostTextureLayerID {
    Textures* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    HostTextureLayerID last = nullptr;
    for (const Layer& l : s->layers_)
      if (l.texture == t) last = l.id;
    return last;
  };
  textureFuncs_.nextLayer = [](HostTextureID t, HostTextureLayerID layer) -> HostTextureLayerID {
    Textures* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    // Layers of other textures are skipped: with A and C on t and B on another texture, the layer
    // after A is C. The last layer gives null, and so does a layer that is not on t.
    bool after = false;
    for (const Layer& l : s->layers_) {
      if (l.texture != t) continue;
      if (after) return l.id;
      after = l.id == layer;
    }
    return nullptr;
  };
  textureFuncs_.layerAdd = [](HostTextureID t, int type) -> HostTextureLayerID {
    Textures* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    return s->refuseAdds_ ? nullptr : s->add(t, type);
  };
  textureFuncs_.layerType = [](HostTextureLayerID layer) -> int {
    Textures* s = self();
    if (!s) return -1;
    std::lock_guard<std::mutex> g(s->mutex_);
    const Layer* l = s->find(layer);
    return l ? l->type : -1;
  };
  textureFuncs_.getParam = [](HostTextureLayerID layer, int tag, void* value) -> int {
    Textures* s = self();
    return s && value && s->param(layer, tag, value) ? 1 : 0;
  };
  textureFuncs_.setParam = [](HostTextureLayerID layer, int tag, const void* value) -> int {
    Textures* s = self();
    // An unknown tag has size 0 and is refused here, so a stored value has exactly tagSize(tag)
    // bytes, the room a caller of param() must provide.
    if (!s || !value || !tagSize(tag)) return 0;
    std::lock_guard<std::mutex> g(s->mutex_);
    Layer* l = s->find(layer);
    if (!l) return 0;
    const auto* bytes = static_cast<const unsigned char*>(value);
    l->params[tag].assign(bytes, bytes + tagSize(tag));
    return 1;
  };
  textureFuncs_.layerTexture = [](HostTextureLayerID layer) -> HostTextureID {
    Textures* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    const Layer* l = s->find(layer);
    return l ? l->texture : nullptr;
  };
  textureFuncs_.layerGroup = [](HostTextureLayerID layer) -> HostGroupID {
    Textures* s = self();
    if (!s) return nullptr;
    std::lock_guard<std::mutex> g(s->mutex_);
    const Layer* l = s->find(layer);
    return l ? l->group : nullptr;
  };
  textureFuncs_.returnType = [](HostTextureID texture) -> int {
    Textures* s = self();
    if (!s) return -1;
    std::lock_guard<std::mutex> g(s->mutex_);
    auto it = s->textures_.find(texture);
    return it == s->textures_.end() ? -1 : it->second;
  };
  editorFuncs_.refresh = [](void* client) {
    if (Textures* s = self()) {
      std::lock_guard<std::mutex> g(s->mutex_);
      s->refreshes_.push_back(client);
    }
  };
  host.provide(hostapi::kTextureFuncsGlobal, &textureFuncs_);
  host.provide(hostapi::kTextureEditorGlobal, &editorFuncs_);
}

Textures::~Textures() { LiveInstances<Textures>::remove(this); }

// The set entry copies this many bytes out of the module's memory, so a size must not exceed what
// the module passes for the tag. Tag 0 gives 24 bytes with 8-byte doubles; tags 13 to 15 match no
// case and give 0.
std::size_t Textures::tagSize(int tag) {
  if (tag >= 0 && tag <= 3) return 3 * sizeof(double);
  if (tag == 6 || tag == 7 || tag == 12) return sizeof(double);
  if (tag >= 9 && tag <= 11) return sizeof(void*);
  if (tag == 4 || tag == 5 || tag == 8 || (tag >= 16 && tag <= 20)) return sizeof(int);
  return 0;
}

HostTextureID Textures::addTexture() {
  std::lock_guard<std::mutex> g(mutex_);
  // Ids are numbers, never addresses.
  auto id = reinterpret_cast<HostTextureID>(static_cast<std::uintptr_t>(0x60000000u + ++serial_));
  textures_[id] = 0;
  return id;
}

// The caller holds mutex_. Textures and layers draw on one serial number, so a first texture gets
// 0x60000001 and a layer added next 0x68000002.
HostTextureLayerID Textures::add(HostTextureID texture, int type) {
  if (!textures_.count(texture)) return nullptr;
  auto id = reinterpret_cast<HostTextureLayerID>(static_cast<std::uintptr_t>(0x68000000u + ++serial_));
  layers_.push_back({id, texture, type, {}, nullptr});
  return id;
}

HostTextureLayerID Textures::addLayer(HostTextureID texture, int type) {
  std::lock_guard<std::mutex> g(mutex_);
  return add(texture, type);
}

std::vector<HostTextureLayerID> Textures::layers(HostTextureID texture) const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<HostTextureLayerID> out;
  for (const Layer& l : layers_)
    if (l.texture == texture) out.push_back(l.id);
  return out;
}

void Textures::refuseLayerAdds(bool refuse) {
  std::lock_guard<std::mutex> g(mutex_);
  refuseAdds_ = refuse;
}

void Textures::setReturnType(HostTextureID texture, int type) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = textures_.find(texture);
  if (it != textures_.end()) it->second = type;
}

void Textures::setLayerGroup(HostTextureLayerID layer, HostGroupID group) {
  std::lock_guard<std::mutex> g(mutex_);
  if (Layer* l = find(layer)) l->group = group;
}

// The caller holds mutex_. A null id matches nothing, and the pointer stays valid while layers are
// added, because a list does not move its elements.
Textures::Layer* Textures::find(HostTextureLayerID id) {
  for (Layer& l : layers_)
    if (id && l.id == id) return &l;
  return nullptr;
}

const Textures::Layer* Textures::find(HostTextureLayerID id) const { return const_cast<Textures*>(this)->find(id); }

bool Textures::param(HostTextureLayerID layer, int tag, void* value) const {
  std::lock_guard<std::mutex> g(mutex_);
  const Layer* l = find(layer);
  if (!l) return false;
  auto it = l->params.find(tag);
  if (it == l->params.end()) return false;
  std::memcpy(value, it->second.data(), it->second.size());
  return true;
}

// Goes through the table entry, so a test's value meets the same tag and layer checks as the
// module's. The entry locks mutex_, so it must not be held here.
void Textures::setParam(HostTextureLayerID layer, int tag, const void* value) {
  textureFuncs_.setParam(layer, tag, value);
}

void Textures::withhold(HostTextureLayerID layer, int tag) {
  std::lock_guard<std::mutex> g(mutex_);
  if (Layer* l = find(layer)) l->params.erase(tag);
}

std::vector<void*> Textures::refreshes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return refreshes_;
}

}  // namespace simhost
