// Host textures ("Texture Functions 3"): walking and extending the layers of one host
// texture, and the texture editor ("Texture Editor 2"). Each holder keeps its global
// acquired for its life.
#pragma once
#include "framework/GlobalBase.h"
#include "hostapi/textures.h"

HKIT_GLOBAL_NAME(st_LWTextureFuncs, hostapi::kTextureFuncsGlobal);
HKIT_GLOBAL_NAME(st_LWTxtrEdFuncs, hostapi::kTextureEditorGlobal);

namespace hkit {

// One layer of a host texture; a null id when the host gave none. Its parameters are
// read and written by tag through getGlobal()'s getParam and setParam.
class TextureLayer : public GlobalBase<st_LWTextureFuncs> {
 public:
  explicit TextureLayer(HostTextureLayerID layer = nullptr) : layer_(layer) {}

  HostTextureLayerID getID() const { return layer_; }
  bool isNull() const { return layer_ == nullptr; }
  // The texture that holds the layer, and the channel group of its parameters; null
  // without the global, the entry or the layer.
  HostTextureID textureID() const;
  HostGroupID channelGroup() const;

 private:
  HostTextureLayerID layer_;
};

class Texture : private GlobalBase<st_LWTextureFuncs> {
 public:
  explicit Texture(HostTextureID texture = nullptr) : texture_(texture) {}

  using GlobalBase<st_LWTextureFuncs>::available;
  using GlobalBase<st_LWTextureFuncs>::getGlobal;

  // Each a new layer holding the id the host returns (null without the global).
  TextureLayer firstLayer() const;
  TextureLayer lastLayer() const;
  TextureLayer nextLayer(const TextureLayer& layer) const;
  TextureLayer layerAdd(int type) const;
  // The host's return type of the texture; `fallback` without the global, the entry or
  // the texture.
  int returnType(int fallback) const;

  HostTextureID getID() const { return texture_; }

 private:
  HostTextureID texture_;
};

class TextureEditor : private GlobalBase<st_LWTxtrEdFuncs> {
 public:
  using GlobalBase<st_LWTxtrEdFuncs>::available;
  using GlobalBase<st_LWTxtrEdFuncs>::getGlobal;
};

}  // namespace hkit
