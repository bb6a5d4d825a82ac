// The host's image list ("LW Image List 3", and "LW Image List 5" for loading files) and
// its image utilities ("Image Utility": pixmaps and the image savers).
#pragma once

#include "hostapi/io.h"

extern "C" {

typedef struct HostImage* LWImageID;
typedef struct HostPixmap* LWPixmapID;

// Images in the host's order: first, then next until null. Pixel values are 0 to 1.
struct LWImageList {
  LWImageID (*first)(void);
  LWImageID (*next)(LWImageID image);
  // Loads a picture file into the list; null when it cannot be read.
  LWImageID (*load)(const char* fileName);
  const char* (*name)(LWImageID image);
  const char* (*filename)(LWImageID image, int frame);
  // Non-zero for a colour image, for an image with alpha.
  int (*isColor)(LWImageID image);
  int (*hasAlpha)(LWImageID image);
  void (*size)(LWImageID image, int* width, int* height);
  void (*RGB)(LWImageID image, int x, int y, float rgb[3]);
  float (*alpha)(LWImageID image, int x, int y);
  // An image reference inside the caller's block of a scene; sceneLoad gives null when
  // the image cannot be restored.
  LWImageID (*sceneLoad)(const LWLoadState* state);
  void (*sceneSave)(const LWSaveState* state, LWImageID image);
};

// Pixmaps of a pixel type, written through one of the host's image savers.
struct LWImageUtil {
  LWPixmapID (*create)(int width, int height, int type);
  void (*destroy)(LWPixmapID pixmap);
  // Writes the pixmap with saver `saver` (index into the saver list); non-zero on success.
  int (*save)(LWPixmapID pixmap, int saver, const char* fileName);
  // One pixel of float values 0 to 1: grey; red, green, blue; or with alpha, by type.
  void (*setPixel)(LWPixmapID pixmap, int x, int y, const float* values);
  int (*saverCount)(void);
  // Saver labels end in their file extension in parentheses, as "PNG (.png)".
  const char* (*saverName)(int index);
};

}  // extern "C"

namespace hostapi {

inline constexpr char kImageListGlobal[] = "LW Image List 3";
// The same table under the newer name, which the proxy creation loads files through.
inline constexpr char kImageList5Global[] = "LW Image List 5";
inline constexpr char kImageUtilGlobal[] = "Image Utility";

// Pixmap types the system creates.
inline constexpr int kPixmapGreyFloat = 3;
inline constexpr int kPixmapRgbFloat = 4;
inline constexpr int kPixmapRgbaFloat = 6;

}  // namespace hostapi
