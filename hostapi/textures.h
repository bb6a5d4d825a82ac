// Host textures and their layers ("Texture Functions 3") and the texture editor
// ("Texture Editor 2").
#pragma once

extern "C" {

typedef struct st_LWTexture* LWTextureID;
typedef struct st_LWTextureLayer* LWTextureLayerID;

typedef struct st_LWTextureFuncs {
  // Null when the texture has no layer (or after the last one).
  LWTextureLayerID (*firstLayer)(LWTextureID texture);
  LWTextureLayerID (*lastLayer)(LWTextureID texture);
  LWTextureLayerID (*nextLayer)(LWTextureID texture, LWTextureLayerID layer);
  // Appends a layer of the type (TEXTURE_LAYER_IMAGE, ...); null when refused.
  LWTextureLayerID (*layerAdd)(LWTextureID texture, int type);
  // -1 for an unknown layer.
  int (*layerType)(LWTextureLayerID layer);
  // Reads the layer parameter of that tag into value; non-zero when the layer reports it.
  // What a tag carries (three doubles, an int, a double, an id) is the tag's.
  int (*getParam)(LWTextureLayerID layer, int tag, void* value);
  int (*setParam)(LWTextureLayerID layer, int tag, const void* value);
} LWTextureFuncs;

typedef struct st_LWTxtrEdFuncs {
  // Redraws the texture editor's view of the client's texture; null client: every view.
  void (*refresh)(void* client);
} LWTxtrEdFuncs;

}  // extern "C"

// Layer type of image-map layers.
#define TEXTURE_LAYER_IMAGE 0

#define LWTEXTUREFUNCS_GLOBAL "Texture Functions 3"
#define LWTXTREDFUNCS_GLOBAL "Texture Editor 2"
