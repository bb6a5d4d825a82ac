// Host textures and their layers ("Texture Functions 3") and the texture editor
// ("Texture Editor 2").
#pragma once

#include "hostapi/vparm.h"

extern "C" {

typedef struct HostTexture* HostTextureID;
typedef struct HostTextureLayer* HostTextureLayerID;

typedef struct st_LWTextureFuncs {
  // Null when the texture has no layer (or after the last one).
  HostTextureLayerID (*firstLayer)(HostTextureID texture);
  HostTextureLayerID (*lastLayer)(HostTextureID texture);
  HostTextureLayerID (*nextLayer)(HostTextureID texture, HostTextureLayerID layer);
  // Appends a layer of the type (hostapi::kImageLayer, ...); null when refused.
  HostTextureLayerID (*layerAdd)(HostTextureID texture, int type);
  // -1 for an unknown layer.
  int (*layerType)(HostTextureLayerID layer);
  // Reads the layer parameter of that tag into value; non-zero when the layer reports it.
  // What a tag carries (three doubles, an int, a double, an id) is the tag's.
  int (*getParam)(HostTextureLayerID layer, int tag, void* value);
  int (*setParam)(HostTextureLayerID layer, int tag, const void* value);
  // The texture that holds the layer; null for an unknown layer.
  HostTextureID (*layerTexture)(HostTextureLayerID layer);
  // The host channel group of the layer's own parameters; null when it has none.
  HostGroupID (*layerGroup)(HostTextureLayerID layer);
  // What the texture's value is used for (colour, scalar and so on): the host's code;
  // -1 for an unknown texture.
  int (*returnType)(HostTextureID texture);
} LWTextureFuncs;

typedef struct st_LWTxtrEdFuncs {
  // Redraws the texture editor's view of the client's texture; null client: every view.
  void (*refresh)(void* client);
} LWTxtrEdFuncs;

}  // extern "C"

namespace hostapi {

// Layer types: image maps, and the procedural layers a texture-layer server fills (the
// code of the latter is this host's choice).
inline constexpr int kImageLayer = 0;
inline constexpr int kProceduralLayer = 1;

inline constexpr char kTextureFuncsGlobal[] = "Texture Functions 3";
inline constexpr char kTextureEditorGlobal[] = "Texture Editor 2";

}  // namespace hostapi
