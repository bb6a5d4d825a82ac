/*
 * Forwards layer walks and additions to the host's texture functions and wraps each returned id in
 * a new TextureLayer. When the function table or the needed entry is missing, the layer holds a
 * null id, so test isNull() before using it.
 */
#include "framework/Texture.h"

namespace hkit {

TextureLayer Texture::firstLayer() const {
  const LWTextureFuncs* f = getGlobal();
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

}  // namespace hkit
