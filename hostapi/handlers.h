// Handler records the module fills at activation (texture v5, shader v4, node v1, their
// instance, item and render function records, the Layout generic tool's context) and the
// sample records the host passes to evaluation. Fields are in the host's order; the
// records the host reads are pinned below.
#pragma once
#include <cstddef>

#include "hostapi/io.h"
#include "hostapi/items.h"
#include "hostapi/nodes.h"
#include "hostapi/xpanel.h"

extern "C" {

typedef void* LWInstance;
typedef const char* LWError;

// Mesh elements around a sample, as the host's mesh functions know them.
struct st_GCorePolygon;
struct st_GCoreVertex;

// ---- instance, item and render functions ----

struct LWInstanceFuncs {
  void* priv;
  // Sets *error (to a text that outlives the call) and answers null to refuse.
  LWInstance (*create)(void* priv, void* context, LWError* error);
  void (*destroy)(LWInstance instance);
  LWError (*copy)(LWInstance to, LWInstance from);
  LWError (*load)(LWInstance instance, const LWLoadState* state);
  LWError (*save)(LWInstance instance, const LWSaveState* state);
  const char* (*descln)(LWInstance instance);
};

struct LWItemFuncs {
  // Null-terminated ids the instance uses; null for none.
  const LWItemID* (*useItems)(LWInstance instance);
  // Pairs (old id, new id) ended by a null old id.
  void (*changeID)(LWInstance instance, const LWItemID* ids);
};

struct LWRenderFuncs {
  // Mode: 0 preview, 1 render.
  LWError (*init)(LWInstance instance, int mode);
  void (*cleanup)(LWInstance instance);
  LWError (*newTime)(LWInstance instance, LWFrame frame, LWTime time);
};

// ---- sample records ----

// One texture-layer sample (texture handler version 5).
typedef struct st_LWTextureAccess {
  double worldPos[3];
  double texturePos[3];  // the host has placed the point already
  double size[3];
  double bumpAmplitude;
  double spotSize;
  double gradient[3];  // out, when LWTEXF_GRADIENT is asked
  int axis;
  int flags;
  double colour[4];  // out (red, green, blue, alpha), when LWTEXF_COLOUR is asked
} LWTextureAccess;

#define LWTEXF_GRADIENT 0x01
#define LWTEXF_COLOUR 0x20

// One surface-shader sample (shader handler version 4): geometry in, surface fields in
// and out.
typedef struct st_LWShaderAccess {
  double objectPos[3];
  double worldPos[3];
  double normalBeforeBump[3];  // interpolated, world space
  double shadingNormal[3];     // in and out
  double objectTransform[9];   // 3 x 3, row by row
  double raySource[3];
  double rayLength;
  double spotSize;
  LWItemID sourceID;  // the item the ray was cast from
  LWItemID objectID;
  struct st_GCorePolygon* polygon;
  struct st_GCoreVertex* verts[4];  // around the sample
  float weights[4];
  float vertsWPos[4][3];
  int threadNumber;
  double colour[3];
  double luminosity;
  double diffuse;
  double specular;
  double mirror;
  double transparency;
  double eta;
  double roughness;
  double translucency;
  double colourHighlights;
  double colourFiltering;
  double additiveTransparency;
  double diffuseSharpness;
} LWShaderAccess;

// One node sample (node handler version 1).
typedef struct LWNodalAccess_t {
  double objectPos[3];
  double worldPos[3];
  double normal[3];  // surface normal, world space
  double objectTransform[9];
  double raySource[3];
  double rayLength;
  double spotSize;
  LWItemID sourceID;
  LWItemID objectID;
  struct st_GCorePolygon* polygon;
  struct st_GCoreVertex* verts[4];
  float weights[4];
  float vertsWPos[4][3];
  int threadNumber;
} LWNodalAccess;

// ---- handler records ----

struct LWTextureHandler {
  LWInstanceFuncs* inst;
  LWItemFuncs* item;
  LWRenderFuncs* rend;
  double (*evaluate)(LWInstance instance, LWTextureAccess* access);
  unsigned int (*flags)(LWInstance instance);
};

struct LWShaderHandler {
  LWInstanceFuncs* inst;
  LWItemFuncs* item;
  LWRenderFuncs* rend;
  void (*evaluate)(LWInstance instance, LWShaderAccess* access);
  unsigned int (*flags)(LWInstance instance);
};

struct LWNodeHandler {
  LWInstanceFuncs* inst;
  LWItemFuncs* item;
  LWRenderFuncs* rend;
  void (*evaluate)(LWInstance instance, LWNodalAccess* access, NodeOutputID output, NodeValue value);
  void (*customPreview)(LWInstance instance, int width, int height);
  unsigned int (*flags)(LWInstance instance);
};

// Local data of a Layout generic tool's activation: the host's context of this run.
struct LWLayoutGeneric {
  void* data;
  // Runs one Layout command text; answers the host's result.
  int (*evaluate)(void* data, const char* command);
};

}  // extern "C"

// Interface versions and server classes.
#define LWTEXTURE_HVERSION 5
#define LWSHADER_HVERSION 4
#define LWNODE_HVERSION 1
#define LWINTERFACE_VERSION 4
#define LWLAYOUTGENERIC_VERSION 1

#define LWTEXTURE_HCLASS "TextureHandler"
#define LWTEXTURE_ICLASS "TextureInterface"
#define LWSHADER_HCLASS "ShaderHandler"
#define LWSHADER_ICLASS "ShaderInterface"
#define LWNODE_HCLASS "NodeHandler"
#define LWNODE_ICLASS "NodeInterface"
#define LWLAYOUTGENERIC_CLASS "LayoutGeneric"

static_assert(sizeof(LWInstanceFuncs) == 7 * sizeof(void*));
static_assert(offsetof(LWInstanceFuncs, create) == 1 * sizeof(void*));
static_assert(offsetof(LWInstanceFuncs, descln) == 6 * sizeof(void*));
static_assert(sizeof(LWItemFuncs) == 2 * sizeof(void*));
static_assert(sizeof(LWRenderFuncs) == 3 * sizeof(void*));
static_assert(offsetof(LWRenderFuncs, newTime) == 2 * sizeof(void*));
static_assert(sizeof(LWTextureHandler) == 5 * sizeof(void*));
static_assert(offsetof(LWTextureHandler, evaluate) == 3 * sizeof(void*));
static_assert(offsetof(LWTextureHandler, flags) == 4 * sizeof(void*));
static_assert(sizeof(LWShaderHandler) == 5 * sizeof(void*));
static_assert(offsetof(LWShaderHandler, flags) == 4 * sizeof(void*));
static_assert(sizeof(LWNodeHandler) == 6 * sizeof(void*));
static_assert(offsetof(LWNodeHandler, customPreview) == 4 * sizeof(void*));
static_assert(offsetof(LWNodeHandler, flags) == 5 * sizeof(void*));
static_assert(offsetof(LWTextureAccess, texturePos) == 24);
static_assert(offsetof(LWTextureAccess, spotSize) == 80);
static_assert(offsetof(LWTextureAccess, axis) == 112);
static_assert(offsetof(LWTextureAccess, colour) == 120);
