// The plug-in base's exchange with host texture layers and the shader's automatic sizing:
// settings from an image layer of a host texture, the placement to one (the OpenGL proxy
// layer), and the placement fitted to the bounding box of the surface's polygons.
#include <array>
#include <cmath>
#include <memory>

#include "framework/ItemInfo.h"
#include "framework/LWSurface.h"
#include "framework/SceneObjects.h"
#include "hostapi/meshes.h"
#include "mapping/ScanBBox.h"
#include "mapping/zantoMapPlugin.h"

namespace {

// The host's texture-layer parameter tags this exchange uses, and what each carries.
enum LayerTag : int {
  kPositionTag = 0,    // three doubles
  kRotationTag = 1,    // three doubles
  kSizeTag = 2,        // three doubles
  kFalloffTag = 3,     // three doubles
  kProjectionTag = 4,  // int: Texture::TxType
  kAxisTag = 5,        // int
  kUTilesTag = 6,      // double
  kVTilesTag = 7,      // double
  kWorldTag = 8,       // int: world coordinates
  kUVMapTag = 10,      // host vertex-map id
  kReferenceTag = 11,  // host item id
  kTag12 = 12,         // double: copied between host layers, 0.0 on a proxy layer
  kUTilingTag = 16,    // int
  kVTilingTag = 17,    // int
};
constexpr int kVectorTags[] = {kPositionTag, kRotationTag, kSizeTag, kFalloffTag};
// Copied as integers between host layers; what 18 to 20 control is the host's.
constexpr int kIntegerTags[] = {kAxisTag, kWorldTag, 18, 19, 20};

using Vector = std::array<double, 3>;

// One host layer's parameters through "Texture Functions 3".
class LayerParams {
 public:
  explicit LayerParams(const hkit::TextureLayer& layer) : funcs_(layer.getGlobal()), id_(layer.getID()) {}

  // False (the value untouched) when the layer does not report the tag.
  template <class T>
  bool get(int tag, T& value) const {
    return funcs_ && funcs_->getParam && id_ && funcs_->getParam(id_, tag, &value) != 0;
  }
  template <class T>
  void set(int tag, const T& value) const {
    if (funcs_ && funcs_->setParam && id_) funcs_->setParam(id_, tag, &value);
  }
  // The value of the tag from another layer, only when that layer reports it.
  template <class T>
  void copyFrom(const LayerParams& from, int tag) const {
    T value{};
    if (from.get(tag, value)) set(tag, value);
  }

 private:
  const LWTextureFuncs* funcs_;
  HostTextureLayerID id_;
};

Vector valueOf(const hkit::VParm& parm) { return {parm.x, parm.y, parm.z}; }

// What is copied between two host layers when a texture layer takes part.
void copyHostSettings(const LayerParams& from, const LayerParams& to, bool withTag12) {
  for (int tag : kVectorTags) to.copyFrom<Vector>(from, tag);
  for (int tag : kIntegerTags) to.copyFrom<int>(from, tag);
  if (withTag12) to.copyFrom<double>(from, kTag12);
}

}  // namespace

void zantoMapPlugin::copyFromTextureLayer(const hkit::TextureLayer& source) {
  const LayerParams from(source);
  if (pluginType == TextureLayer) {
    const hkit::TextureLayer ownLayer(getLayerID());
    copyHostSettings(from, LayerParams(ownLayer), true);
  }
  Texture* texture = instance.getTexture();
  if (!texture) return;
  double tiles = 0;
  if (from.get(kUTilesTag, tiles)) texture->getUTiles().SetValue(tiles);
  if (from.get(kVTilesTag, tiles)) texture->getVTiles().SetValue(tiles);
  LWItemID item = nullptr;
  if (from.get(kReferenceTag, item)) {
    hkit::LWItemCallback& reference = texture->getReferenceObject();
    reference.setID(item);
    // The popup lists the items of its type: only a type the host knows replaces it.
    hkit::ItemInfo info;
    if (const LWItemInfo* ii = info.getGlobal(); ii && item)
      if (const int type = ii->type(item); type >= 0) reference.setType(type);
  }
  int value = 0;
  if (from.get(kUTilingTag, value)) texture->setTiling(value, texture->getVTiling());
  if (from.get(kVTilingTag, value)) texture->setTiling(texture->getUTiling(), value);
  if (from.get(kProjectionTag, value)) {
    auto type = static_cast<Texture::TxType>(value);
    // As when a scene is read: a projection this server does not offer is planar.
    if (type != Texture::SphericalSection && !texture->offers(type)) type = Texture::Planar;
    texture->SetProjection(type);
  }
  if (from.get(kAxisTag, value)) texture->setAxis(value);
}

void zantoMapPlugin::copyToTextureLayer(const hkit::TextureLayer& target) {
  const LayerParams to(target);
  Texture* texture = instance.getTexture();
  if (pluginType == TextureLayer) {
    const hkit::TextureLayer ownLayer(getLayerID());
    copyHostSettings(LayerParams(ownLayer), to, false);
  } else if (texture) {
    to.set(kPositionTag, valueOf(texture->getPosition()));
    to.set(kRotationTag, valueOf(texture->getRotation()));
    to.set(kSizeTag, valueOf(texture->getSize()));
    to.set(kFalloffTag, valueOf(texture->getFalloff().getVector()));
    to.set(kAxisTag, texture->getAxis());
    to.set(kWorldTag, texture->getWorldCoordinates());
    if (texture->GetProjectionType() == Texture::UV) {
      // The map of that name in the layers of the surface's object; a later layer's wins.
      const int index = texture->deriveUVMapIndex();
      hkit::SceneObjects objects;
      const LWObjectFuncs* of = objects.getGlobal();
      const char* uvName = index > 0 && of && of->vmapName ? of->vmapName(hostapi::kTextureVMap, index - 1) : nullptr;
      if (!uvName) {
        to.set(kUVMapTag, static_cast<HostVMapID>(nullptr));
      } else {
        hkit::LWSurface surfaces;
        const LWSurfaceFuncs* sf = surfaces.getGlobal();
        const char* objectName = sf && sf->sceneObject ? sf->sceneObject(getSurfaceID()) : nullptr;
        const int object = objectName ? objects.findObject(objectName) : -1;
        for (int layer = 0, n = objects.layerCount(object); layer < n; ++layer) {
          if (!objects.hasLayer(object, layer)) continue;
          std::unique_ptr<hkit::MeshInfo> mesh = objects.layerMesh(object, layer);
          HostMesh* m = mesh ? mesh->getMesh() : nullptr;
          if (m && m->pntVLookup)
            if (HostVMapID map = m->pntVLookup(m, hostapi::kTextureVMap, uvName)) to.set(kUVMapTag, map);
        }
      }
    }
  }
  if (!texture) return;
  to.set(kUTilesTag, texture->getUTiles().x);
  to.set(kVTilesTag, texture->getVTiles().x);
  to.set(kReferenceTag, texture->getReferenceObject().getID());
  to.set(kUTilingTag, texture->getUTiling());
  to.set(kVTilingTag, texture->getVTiling());
  to.set(kProjectionTag, static_cast<int>(texture->GetProjectionType()));
  to.set(kTag12, 0.0);
}

void zantoMapPlugin::autoSize() {
  if (pluginType != Shader) return;
  Texture* texture = instance.getTexture();
  hkit::LWSurface surfaces;
  const LWSurfaceFuncs* sf = surfaces.getGlobal();
  if (!texture || !sf) return;
  const char* objectName = sf->sceneObject ? sf->sceneObject(getSurfaceID()) : nullptr;
  const char* surfaceName = sf->name ? sf->name(getSurfaceID()) : nullptr;
  hkit::SceneObjects objects;
  const int object = objectName ? objects.findObject(objectName) : -1;
  if (object < 0) return;
  ScanBBox box(surfaceName);
  for (int layer = 0, n = objects.layerCount(object); layer < n; ++layer) {
    if (!objects.hasLayer(object, layer)) continue;
    if (std::unique_ptr<hkit::MeshInfo> mesh = objects.layerMesh(object, layer)) mesh->scanPolys(&box);
  }
  // No polygon of the surface: nothing to fit (the box still holds its start corners).
  if (box.empty()) return;
  hkit::Vector3<double> size, position;
  for (int k = 0; k < 3; ++k) {
    const double d = box.max[k] - box.min[k];
    size[k] = static_cast<float>(std::fabs(d));
    position[k] = static_cast<float>(box.min[k] + d * 0.5);
  }
  texture->getSize().SetValue(size);
  texture->getPosition().SetValue(position);
}
