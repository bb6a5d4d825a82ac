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

typedef void* HostInstance;
typedef const char* HostErrorText;

// Mesh elements around a sample, as the host's mesh functions know them.
struct st_GCorePolygon;
struct st_GCoreVertex;

// ---- instance, item and render functions ----

struct InstanceFunctions {
  void* priv;
  // Sets *error (to a text that outlives the call) and answers null to refuse.
  HostInstance (*create)(void* priv, void* context, HostErrorText* error);
  void (*destroy)(HostInstance instance);
  HostErrorText (*copy)(HostInstance to, HostInstance from);
  HostErrorText (*load)(HostInstance instance, const LWLoadState* state);
  HostErrorText (*save)(HostInstance instance, const LWSaveState* state);
  const char* (*descriptionLine)(HostInstance instance);
};

struct ItemFunctions {
  // Null-terminated ids the instance uses; null for none.
  const LWItemID* (*useItems)(HostInstance instance);
  // Pairs (old id, new id) ended by a null old id.
  void (*changeID)(HostInstance instance, const LWItemID* ids);
};

struct RenderFunctions {
  // Mode: 0 preview, 1 render.
  HostErrorText (*init)(HostInstance instance, int mode);
  void (*cleanup)(HostInstance instance);
  HostErrorText (*newTime)(HostInstance instance, HostFrame frame, HostTime time);
};

// ---- sample records ----

// One texture-layer sample (texture handler version 5).
struct LWTextureAccess {
  double worldPos[3];
  double texturePos[3];  // the host has placed the point already
  double size[3];
  double bumpAmplitude;
  double spotSize;
  double gradient[3];  // out, when hostapi::kTextureWantsGradient is asked
  int axis;
  int flags;
  double colour[4];  // out (red, green, blue, alpha), when hostapi::kTextureWantsColour is asked
};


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

struct TextureHandlerRecord {
  InstanceFunctions* instance;
  ItemFunctions* items;
  RenderFunctions* render;
  double (*evaluate)(HostInstance instance, LWTextureAccess* access);
  unsigned int (*flags)(HostInstance instance);
};

struct ShaderHandlerRecord {
  InstanceFunctions* instance;
  ItemFunctions* items;
  RenderFunctions* render;
  void (*evaluate)(HostInstance instance, LWShaderAccess* access);
  unsigned int (*flags)(HostInstance instance);
};

struct NodeHandlerRecord {
  InstanceFunctions* instance;
  ItemFunctions* items;
  RenderFunctions* render;
  void (*evaluate)(HostInstance instance, LWNodalAccess* access, HostOutputID output, HostNodeValue value);
  void (*customPreview)(HostInstance instance, int width, int height);
  unsigned int (*flags)(HostInstance instance);
};

// Local data of a Layout generic tool's activation: the host's context of this run.
struct LayoutGenericContext {
  void* data;
  // Runs one Layout command text; answers the host's result.
  int (*evaluate)(void* data, const char* command);
};

}  // extern "C"

// Interface versions and server classes.
namespace hostapi {

// Flags of a texture sample: what the host asks the layer to deliver.
inline constexpr int kTextureWantsGradient = 0x01;
inline constexpr int kTextureWantsColour = 0x20;

inline constexpr int kTextureHandlerVersion = 5;
inline constexpr int kShaderHandlerVersion = 4;
inline constexpr int kNodeHandlerVersion = 1;
inline constexpr int kInterfaceVersion = 4;
inline constexpr int kLayoutGenericVersion = 1;

inline constexpr char kTextureHandlerClass[] = "TextureHandler";
inline constexpr char kTextureInterfaceClass[] = "TextureInterface";
inline constexpr char kShaderHandlerClass[] = "ShaderHandler";
inline constexpr char kShaderInterfaceClass[] = "ShaderInterface";
inline constexpr char kNodeHandlerClass[] = "NodeHandler";
inline constexpr char kNodeInterfaceClass[] = "NodeInterface";
inline constexpr char kLayoutGenericClass[] = "LayoutGeneric";

static_assert(sizeof(InstanceFunctions) == 7 * sizeof(void*));
static_assert(offsetof(InstanceFunctions, create) == 1 * sizeof(void*));
static_assert(offsetof(InstanceFunctions, descriptionLine) == 6 * sizeof(void*));
static_assert(sizeof(ItemFunctions) == 2 * sizeof(void*));
static_assert(sizeof(RenderFunctions) == 3 * sizeof(void*));
static_assert(offsetof(RenderFunctions, newTime) == 2 * sizeof(void*));
static_assert(sizeof(TextureHandlerRecord) == 5 * sizeof(void*));
static_assert(offsetof(TextureHandlerRecord, evaluate) == 3 * sizeof(void*));
static_assert(offsetof(TextureHandlerRecord, flags) == 4 * sizeof(void*));
static_assert(sizeof(ShaderHandlerRecord) == 5 * sizeof(void*));
static_assert(offsetof(ShaderHandlerRecord, flags) == 4 * sizeof(void*));
static_assert(sizeof(NodeHandlerRecord) == 6 * sizeof(void*));
static_assert(offsetof(NodeHandlerRecord, customPreview) == 4 * sizeof(void*));
static_assert(offsetof(NodeHandlerRecord, flags) == 5 * sizeof(void*));
static_assert(offsetof(LWTextureAccess, texturePos) == 24);
static_assert(offsetof(LWTextureAccess, spotSize) == 80);
static_assert(offsetof(LWTextureAccess, axis) == 112);
static_assert(offsetof(LWTextureAccess, colour) == 120);
static_assert(offsetof(LWTextureAccess, flags) == 116);
static_assert(sizeof(LWTextureAccess) == 152);
static_assert(offsetof(LWShaderAccess, shadingNormal) == 72);
static_assert(offsetof(LWShaderAccess, objectTransform) == 96);
static_assert(offsetof(LWShaderAccess, sourceID) == 208);
static_assert(offsetof(LWShaderAccess, threadNumber) == 328);
static_assert(offsetof(LWShaderAccess, colour) == 336);
static_assert(offsetof(LWShaderAccess, roughness) == 408);
static_assert(sizeof(LWShaderAccess) == 456);

}  // namespace hostapi
