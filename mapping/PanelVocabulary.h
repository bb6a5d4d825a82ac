// The shared panel vocabulary of every image-using panel (texture layer, shader, the three
// nodes, the image browser): one control table and one data-description table over a
// single id numbering from 0x9000, the hint tables that trim and arrange them per panel,
// the integer maps that drive stacks and enabling, and the popup string lists. All of it
// is constant; panels are created from `all_controls` and `all_datadesc` and differ only
// in the hint tables they apply.
//
// A hint table is a sequence of hints ended by a 0 word; a hint is a tag word (0x3D, the
// hint code, the argument count; bit 7 of the count: an id list ended by 0 follows) and
// its arguments, or the call word hostapi::kHintCall, 0 and another table, applied at that place.
#pragma once
#include "hostapi/xpanel.h"

// Control ids, value ids (equal to the id of the control that shows the value) and the
// ids of the containers that hints build.
enum PanelId : unsigned long {
  ZC_IMAGE = 0x9000,
  ZC_LAYER = 0x9001,
  ZC_CHANNEL = 0x9002,
  ZC_PREVIEW = 0x9003,
  ZC_TEXTURE_QUALITY = 0x9004,
  ZC_LOD_BLENDING = 0x9005,
  ZC_MAPPING_STACKS = 0x9101,  // container: the texture layer's mapping stacks
  ZC_PROJECTION = 0x9102,
  ZC_UVMAP = 0x9103,
  ZC_U_TILING = 0x9104,
  ZC_V_TILING = 0x9105,
  ZC_FIXED_PROJECTION = 0x9106,
  ZC_REFERENCE_OBJECT = 0x9107,
  ZC_REFERENCE_CAMERA = 0x9108,
  ZC_WORLD_COORDINATES = 0x9109,
  ZC_AUTOMATIC_SIZING = 0x910A,
  ZC_TEXTURE_AXIS = 0x910B,
  ZC_SIZE = 0x910C,
  ZC_POSITION = 0x910D,
  ZC_ROTATION = 0x910E,
  ZC_FALLOFF = 0x910F,
  ZC_FALLOFF_TYPE = 0x9110,
  ZC_LOW_RES_PREVIEW = 0x9111,
  ZC_LOW_RES_FPRIME = 0x9112,
  ZC_SURFACE_CHANNEL = 0x9113,
  ZC_STRENGTH = 0x9114,
  ZC_INVERT_CHANNEL = 0x9115,
  ZC_IMAGE_INFORMATION = 0x9116,
  ZC_ABOUT = 0x9117,
  ZC_FREE_MEMORY = 0x9118,
  ZC_REPLACE_IMAGE = 0x9119,
  ZC_OPEN_CONVERTER = 0x911A,
  ZC_COPY_SETTINGS = 0x911B,
  ZC_OPEN_BROWSER = 0x911C,
  ZC_CREATE_PROXY = 0x911D,
  ZC_OGL_LAYER = 0x911E,
  ZC_SCALE_GROUP = 0x9126,
  ZC_POSITION_GROUP = 0x9127,
  ZC_ROTATION_GROUP = 0x9128,
  ZC_FALLOFF_GROUP = 0x9129,
  ZC_PLACEMENT_TABS = 0x912A,
  ZC_RETURN_VALUE = 0x912C,
  ZC_PLACEMENT_GROUP = 0x912E,
  ZC_CHANNEL_GROUP = 0x9130,
  ZC_FIXED_GROUP = 0x9132,
  ZC_TILE_STACK = 0x9133,
  ZC_TILE_REFERENCE_STACK = 0x9134,
  ZC_IMAGE_GROUP = 0x9135,
  ZC_NODE_TAB = 0x9136,  // named by the node tab set; no hint defines it
  ZC_OPTIONS_GROUP = 0x9137,
  ZC_MAIN_TABS = 0x9138,
  ZC_PROJECTION_STACK = 0x9139,
  ZC_REFERENCE_STACK = 0x913A,
  ZC_SPHERICAL_STACK = 0x913B,
  ZC_U_TILES = 0x913D,
  ZC_V_TILES = 0x913F,
  ZC_V_OFFSET = 0x9140,
  ZC_U_OFFSET = 0x9141,
  ZC_UV_OFFSET_GROUP = 0x9142,
  ZC_UV_TILES_GROUP = 0x9143,
  ZC_UV_TILING_GROUP = 0x9144,
  ZC_UV_TABS = 0x9145,
  ZC_TIME = 0x9147,
  ZC_EDITING_GROUP = 0x9148,
  ZC_BRIGHTNESS = 0x9149,
  ZC_CONTRAST = 0x914A,
  ZC_HUE = 0x914B,
  ZC_SATURATION = 0x914C,
  ZC_GAMMA = 0x914D,
  ZC_INVERT = 0x914E,
  ZC_CC_DEFAULT = 0x914F,
  ZC_BLENDING = 0x9150,
  ZC_BUMP_AMPLITUDE = 0x9151,
  ZC_BG_COLOUR = 0x9152,
  ZC_NODE_BLENDING_GROUP = 0x9153,
  ZC_NODE_PROJECTION_GROUP = 0x9155,
  ZC_SHOW_OUTPUT = 0x9157,
  ZC_SHOW_NORMAL = 0x9158,
  ZC_SHOW_BUMP = 0x9159,
  ZC_INVERT_X = 0x915A,
  ZC_INVERT_Y = 0x915B,
  ZC_INVERT_Z = 0x915C,
  ZC_NORMAL_X = 0x915D,
  ZC_NORMAL_Y = 0x915E,
  ZC_NORMAL_Z = 0x915F,
  ZC_NORMAL_MAP_TYPE = 0x9160,
  ZC_NORMAL_ORIGIN = 0x9161,
  ZC_NORMAL_SCALE = 0x9162,
  ZC_NORMAL_MAP_GROUP = 0x9163,
};

// Rows (id, label, control class), ended by a row of zeros; 63 controls.
extern const LWXPanelControl all_controls[];
// Rows (value id, name, data type), ended by a row of zeros; 48 values. The buttons, the
// preview and the three "Show" switches have none.
extern const LWXPanelDataDesc all_datadesc[];

// The row of an id; null when the table has none.
const LWXPanelControl* findPanelControl(unsigned long id);
const LWXPanelDataDesc* findPanelDataDesc(unsigned long id);

// Hint tables.
extern const XPanelHintWord zCoreImageControlHint[];
extern const XPanelHintWord zCoreImageHint[];
extern const XPanelHintWord zCoreNormalMapHint[];
extern const XPanelHintWord deleteNormalMapHint[];
extern const XPanelHintWord SimpleCCHint[];
extern const XPanelHintWord zCoreOptions[];
extern const XPanelHintWord zCoreNodeOptions[];
extern const XPanelHintWord CommonMappingHint[];
extern const XPanelHintWord TextureMappingHint[];
extern const XPanelHintWord CommonTextureHint[];
extern const XPanelHintWord ShaderMappingHint[];
extern const XPanelHintWord zCoreProceduralHint[];  // texture layer
extern const XPanelHintWord zCoreShaderHint[];      // shader
extern const XPanelHintWord ShaderHint90_92[];      // shader on hosts 9.0 to 9.2
extern const XPanelHintWord disableModelerHint[];   // every plug-in panel in Modeler
extern const XPanelHintWord zCommonNodeHint[];
extern const XPanelHintWord NodeMappingHint[];
extern const XPanelHintWord NodeTextureHint[];
extern const XPanelHintWord zCoreNodeHint[];      // image node
extern const XPanelHintWord zCoreNodeExHint[];    // extended node
extern const XPanelHintWord zCoreNodeNMapHint[];  // normal-map node
extern const XPanelHintWord BrowserHint[];        // image browser

// Integer maps, indexed by the value of the selector control (the projection popup
// 0x9102: 0 Planar, 1 Cylindrical, 2 Spherical, 3 Cubic, 4 Front, 5 UV).
extern const int projStackMap[8];
extern const int projNodeStackMap[8];
extern const int sphericalStackMap[8];
extern const int tileStackMap[8];
extern const int refStackMap[12];
extern const int texposMap[8];
extern const int axisMap[8];
extern const int disableMap[8];

// Popup string lists, null-ended; a popup value is the index of its text.
extern const char* const TexTileStrings[];
extern const char* const TexFalloffStrings[];
extern const char* const ShaderChannelStrings[];
extern const char* const BlendingModeStrings[];
