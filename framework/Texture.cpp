/*
 * Forwards layer walking, layer creation and type queries to the host's texture function table,
 * which each call gets through getGlobal(). A missing table or entry yields a null layer, a null
 * id or the caller's fallback instead of a call through a null pointer.
 */
#include "framework/Texture.h"

namespace hkit {

TextureLayer Texture::firstLayer() const {
  const LWTextureFuncs* f = getGlobal();
  // Only the table and its entry are checked; texture_ reaches the host as held, even when null.
  return TextureLayer(f && f->firstLayer ? f->firstLayer(texture_) : nullptr);
}

TextureLayer Texture::lastLayer() const {
  const LWTextureFuncs* f = getGlobal();
  return TextureLayer(f && f->lastLayer ? f->lastLayer(texture_) : nullptr);
}

TextureLayer Texture::nextLayer(const TextureLayer& layer) const {
  const LWTextureFuncs* f = getGlobal();
  return TextureLayer(f && f->nextLayer ? f->nextLayer(texture_, layer.getID()) : nullptr);
}

TextureLayer Texture::layerAdd(int type) const {
  const LWTextureFuncs* f = getGlobal();
  return TextureLayer(f && f->layerAdd ? f->layerAdd(texture_, type) : nullptr);
}

HostTextureID TextureLayer::textureID() const {
  const LWTextureFuncs* f = getGlobal();
  return f && f->layerTexture && layer_ ? f->layerTexture(layer_) : nullptr;
}

HostGroupID TextureLayer::channelGroup() const {
  const LWTextureFuncs* f = getGlobal();
  return f && f->layerGroup && layer_ ? f->layerGroup(layer_) : nullptr;
}

int Texture::returnType(int fallback) const {
  const LWTextureFuncs* f = getGlobal();
  if (!f || !f->returnType || !texture_) return fallback;
  const int type = f->returnType(texture_);
  // A negative answer counts as no type: with fallback 2, -1 gives 2, while 0 is returned as 0.
  return type < 0 ? fallback : type;
}

}  // namespace hkit
