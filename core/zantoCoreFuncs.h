// The core services table: the one way servers reach the image core. The module
// publishes it as its own global "zantoMapCoreServices"; servers look that global up
// and call only through these 52 slots, holding open images as opaque zantoCoreImage
// handles (never dereferenced outside the core). Slots are counted from 0 in the order
// below; 49 to 51 hold no function. The table is filled while the module loads and only
// read afterwards, without a lock.
//
// Threads: zc_evaluateSpot and zc_evaluateSimpleGradient run on render threads; every
// other slot runs on the interface thread or in the per-frame preparation before a
// frame is rendered. Null handles, null groups and indexes outside their lists give the
// neutral answer of each slot (0, null, -2 for zc_imageNumber, or the text named below).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/UVPoint.h"
#include "core/Wrap.h"
#include "hostapi/images.h"
#include "hostapi/io.h"
#include "hostapi/items.h"
#include "hostapi/xpanel.h"

// Opaque to servers: only the core's own units see the class.
class zantoCoreImage;
class ChannelGroup;
class Pixmap;
class SimpleColourCorrector;
// Host mesh polygon and vertex ids.
struct st_GCorePolygon;
struct st_GCoreVertex;

// The global's name and the interface version slot 0 reports.
#define ZANTOCORE_GLOBAL "zantoMapCoreServices"
inline constexpr int ZANTOCORE_VERSION = 0x102;

struct zantoCoreFuncs {
  // 0: always ZANTOCORE_VERSION (258).
  int (*zc_version)();

  // 1: the open image whose full file name equals `name` byte for byte, with one more
  // reference; otherwise opens the file (count 1). Null when the core does not accept it.
  zantoCoreImage* (*zc_open)(const char* name);
  // 2: drops one reference; at zero the image leaves the list and is destroyed.
  void (*zc_close)(zantoCoreImage* image);
  // 3: the open image at that 0-based list position; null outside the list.
  zantoCoreImage* (*zc_imageID)(int index);
  // 4: the image's list position; -2 when it is not open (null included), so that
  // position + 2 is its row in the image popup.
  int (*zc_imageNumber)(zantoCoreImage* image);
  // 5: the file name without directory; null without image or source.
  const char* (*zc_imageName)(zantoCoreImage* image);
  // 6: writes the image reference block "FILE" (the empty string without an image).
  void (*zc_save)(zantoCoreImage* image, const LWSaveState* state);
  // 7: reads "FILE" blocks and opens the image they name, searching and asking the user
  // when it cannot be found; the second argument is not used.
  zantoCoreImage* (*zc_load)(const LWLoadState* state, const char* unused);
  // 8: the image's preview through the group and corrector; the logo when the image or
  // the group is null.
  void (*zc_draw_thumbnail)(zantoCoreImage* image, XPanelDrawRegion area, int width, int height,
                            ChannelGroup* group, SimpleColourCorrector* corrector);
  // 9: bytes held by the image, or by every open image for null.
  std::uint64_t (*zc_memUsed)(zantoCoreImage* image);
  // 10: releases every loaded tile of the image, or of every open image for null.
  void (*zc_memFree)(zantoCoreImage* image);
  // 11: reopens the image from another file in place and announces it; 1 on success,
  // 0 otherwise (the image unchanged).
  int (*zc_replaceImage)(zantoCoreImage* image, const char* name);
  // 12, 13: size in pixels; 0 without image or source.
  int (*zc_getWidth)(zantoCoreImage* image);
  int (*zc_getHeight)(zantoCoreImage* image);
  // 14: file name without directory; 15: the full name as opened; 16: the format name
  // ("OpenEXR"). Null without image or source.
  const char* (*zc_getName)(zantoCoreImage* image);
  const char* (*zc_getFileName)(zantoCoreImage* image);
  const char* (*zc_getType)(zantoCoreImage* image);
  // 17: compression code; 18: channel count; 0 without image or source.
  int (*zc_getCompression)(zantoCoreImage* image);
  int (*zc_getBands)(zantoCoreImage* image);
  // 19: pixel format name; "*none*" without image or source.
  const char* (*zc_getPixelFormatName)(zantoCoreImage* image);
  // 20: bytes per sample; 0 without image or source.
  int (*zc_getPixelDepth)(zantoCoreImage* image);
  // 21: a new whole-image thumbnail owned by the caller (free with slot 23); null for a
  // null image.
  Pixmap* (*zc_getBitmap)(zantoCoreImage* image, int width, int height);
  // 22: r, g, b (and a for four-channel groups) of one thumbnail pixel into rgba[4].
  void (*zc_getPixel)(Pixmap* pixmap, int x, int y, float* rgba);
  // 23: destroys a thumbnail; null does nothing.
  void (*zc_freeBitmap)(Pixmap* pixmap);
  // 24: group `group` of layer `layer` in the colour layers (true) or the group layers
  // (false); null outside either list.
  ChannelGroup* (*zc_getChannelGroup)(zantoCoreImage* image, int layer, int group, bool colour);
  // 25: the group's channel count; 0 for null.
  int (*zc_getNumChannels)(ChannelGroup* group);
  // 26: colour[4] and alpha of the group at the point, spot extents along u and v in
  // texture units, blend = level-of-detail blending width; returns the coverage.
  float (*zc_evaluateSpot)(zantoCoreImage* image, UVPoint point, double extentU, double extentV, double blend,
                           ChannelGroup* group, float* colour, float& alpha, CI_Tile wrapU, CI_Tile wrapV);
  // 27: grey differences across the spot in u and v; returns the coverage.
  float (*zc_evaluateSimpleGradient)(zantoCoreImage* image, UVPoint point, double spot, double blend,
                                     ChannelGroup* group, float& du, float& dv, CI_Tile wrapU, CI_Tile wrapV);
  // 28: per-render start hook; does nothing.
  void (*zc_init)(zantoCoreImage* image);
  // 29: on a frame other than the last one told, runs the image's eviction pass.
  void (*zc_newTime)(zantoCoreImage* image, int frame);
  // 30: releases every loaded tile (after a render).
  void (*zc_purge)(zantoCoreImage* image);
  // 31: adds one reference.
  void (*zc_acquire)(zantoCoreImage* image);

  // 32: number of open images.
  int (*zc_imageCount)();
  // 33, 34: the image popup: row 0 "(none)", row 1 "(load image)", then one row per
  // open image; null past the end. The data argument is not used.
  int (*zc_image_pop_cnt)(void* data);
  const char* (*zc_image_pop_name)(void* data, int row);
  // 35, 36: layers of the chosen list; a null image names its row "(unnamed)".
  int (*zc_layer_pop_cnt)(zantoCoreImage* image, bool colour);
  const char* (*zc_layer_pop_name)(zantoCoreImage* image, int row, bool colour);
  // 37, 38: groups of one layer; a null image names its row "(none)".
  int (*zc_channel_pop_cnt)(zantoCoreImage* image, int layer, bool colour);
  const char* (*zc_channel_pop_name)(zantoCoreImage* image, int layer, int row, bool colour);
  // 39: the logo centred on white, with version and date.
  void (*zc_draw_logo)(XPanelDrawRegion area, int width, int height);
  // 40 to 43: the module-wide switches "Low Res Preview" (on at start) and
  // "Low Res FPrime" (off at start).
  bool (*zc_get_proxy_status)();
  void (*zc_set_proxy_status)(bool on);
  bool (*zc_get_FPrime_status)();
  void (*zc_set_FPrime_status)(bool on);
  // 44: the modal about panel.
  void (*zc_about)();
  // 45: whether the core can open the file (a complete tiled, mip-mapped OpenEXR file).
  bool (*zc_accept)(const char* name);
  // 46: UVs of the polygon's four vertices from the named texture map (polygon value
  // first, then the vertex's own); true when all four were found. A null map name gives
  // false and touches nothing.
  bool (*zc_getUVs)(LWItemID object, st_GCorePolygon* polygon, st_GCoreVertex* const points[4], float uv[4][2],
                    bool found[4], const char* mapName);
  // 47, 48: converts a picture file, or an image loaded in the host, into the core's
  // format; the new file's full name (valid until the slot's next call) or null.
  const char* (*zc_convert)(const char* name);
  const char* (*zc_convertLWImage)(LWImageID image);
  // 49 to 51: no function.
  void (*zc_unused[3])();
};

static_assert(sizeof(zantoCoreFuncs) == 52 * sizeof(void (*)()), "the table is 52 function pointers");
#define ZANTOCORE_SLOT(member, n) static_assert(offsetof(zantoCoreFuncs, member) == (n) * sizeof(void (*)()))
ZANTOCORE_SLOT(zc_open, 1);
ZANTOCORE_SLOT(zc_save, 6);
ZANTOCORE_SLOT(zc_replaceImage, 11);
ZANTOCORE_SLOT(zc_getBitmap, 21);
ZANTOCORE_SLOT(zc_getChannelGroup, 24);
ZANTOCORE_SLOT(zc_evaluateSpot, 26);
ZANTOCORE_SLOT(zc_newTime, 29);
ZANTOCORE_SLOT(zc_acquire, 31);
ZANTOCORE_SLOT(zc_imageCount, 32);
ZANTOCORE_SLOT(zc_draw_logo, 39);
ZANTOCORE_SLOT(zc_about, 44);
ZANTOCORE_SLOT(zc_getUVs, 46);
ZANTOCORE_SLOT(zc_convertLWImage, 48);
ZANTOCORE_SLOT(zc_unused, 49);
#undef ZANTOCORE_SLOT
