// The host's image savers as a popup ("Image Utility"), and the holder of one host
// pixmap: a pixmap it created (or was given as owned) is destroyed with it.
#pragma once
#include "framework/GlobalBase.h"
#include "framework/PopUpCallback.h"
#include "framework/Storeable.h"
#include "hostapi/images.h"

HKIT_GLOBAL_NAME(LWImageUtil, hostapi::kImageUtilGlobal);

namespace hkit {

class ImageUtil : public PopUpCallback, private GlobalBase<LWImageUtil>, public Storeable {
 public:
  ImageUtil() = default;
  ImageUtil(const ImageUtil&) = delete;
  ImageUtil& operator=(const ImageUtil&) = delete;
  ~ImageUtil() override;

  // The host's number of savers; the label of saver `index`.
  int popCount() override;
  const char* popName(int index) override;

  // Creates an owned pixmap of a LWIMTYP_* type; a pixmap owned before is destroyed. False
  // when the host made none.
  bool Create(int width, int height, int type);
  // Holds a pixmap of the host's; with `owned`, it is destroyed with this object.
  void Hold(LWPixmapID pixmap, bool owned);
  void Destroy();
  LWPixmapID getPixmap() const { return pixmap_; }
  bool isOwned() const { return owned_; }

  void setPixel(int x, int y, const float* values) const;
  // Writes the pixmap with saver `saver`; the host's result (0 without a pixmap).
  int Save(int saver, const char* fileName) const;

 private:
  LWPixmapID pixmap_ = nullptr;
  bool owned_ = false;
};

}  // namespace hkit
