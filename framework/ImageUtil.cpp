/*
 * Offers the host's image savers as popup rows and manages one pixmap, which is filled by setPixel
 * and written by Save. Create and Hold first call Destroy, so at most one pixmap is held at a
 * time.
 */
#include "framework/ImageUtil.h"

namespace hkit {

// The base handle is still alive here, so the host's destroy function can be reached.
ImageUtil::~ImageUtil() { Destroy(); }

int ImageUtil::popCount() {
  LWImageUtil* u = getGlobal();
  return u && u->saverCount ? u->saverCount() : 0;
}

const char* ImageUtil::popName(int index) {
  // The host is asked only for the savers it counts.
  LWImageUtil* u = getGlobal();
  // Both ends are checked, so "(none)" style indexes below zero give an empty name.
  const bool counted = u && u->saverCount && index >= 0 && index < u->saverCount();
  const char* name = counted && u->saverName ? u->saverName(index) : nullptr;
  return name ? name : "";
}

bool ImageUtil::Create(int width, int height, int type) {
  Destroy();
  LWImageUtil* u = getGlobal();
  pixmap_ = u && u->create ? u->create(width, height, type) : nullptr;
  owned_ = pixmap_ != nullptr;
  return owned_;
}

void ImageUtil::Hold(LWPixmapID pixmap, bool owned) {
  Destroy();
  pixmap_ = pixmap;
  owned_ = owned;
}

void ImageUtil::Destroy() {
  LWPixmapID p = pixmap_;
  bool owned = owned_;
  // The members are cleared before the host is called, so a second Destroy finds nothing to free;
  // a pixmap that is not owned is merely let go.
  pixmap_ = nullptr;
  owned_ = false;
  if (owned && p)
    if (LWImageUtil* u = getGlobal(); u && u->destroy) u->destroy(p);
}

void ImageUtil::setPixel(int x, int y, const float* values) const {
  if (LWImageUtil* u = getGlobal(); pixmap_ && u && u->setPixel) u->setPixel(pixmap_, x, y, values);
}

int ImageUtil::Save(int saver, const char* fileName) const {
  LWImageUtil* u = getGlobal();
  return pixmap_ && u && u->save ? u->save(pixmap_, saver, fileName) : 0;
}

}  // namespace hkit
