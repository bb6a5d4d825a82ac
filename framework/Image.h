// One image of the host's image list ("LW Image List 3"), chosen through a popup and
// saved with the scene. Popup row 0 is "(none)", row i the i-th image of the host's list
// in its first/next order. The host owns its images: the object only holds an id, and
// every handle (a copy included) counts as a user of the global while it lives.
#pragma once
#include "framework/GlobalBase.h"
#include "framework/PopUpCallback.h"
#include "framework/Storeable.h"
#include "hostapi/images.h"

HKIT_GLOBAL_NAME(LWImageList, hostapi::kImageListGlobal);

namespace hkit {

class Image : public PopUpCallback, public Storeable, private GlobalBase<LWImageList> {
 public:
  Image() = default;
  explicit Image(LWImageID image) : image_(image) {}
  Image(const Image& other) : PopUpCallback(), Storeable(other), GlobalBase<LWImageList>(other), image_(other.image_) {}
  Image& operator=(const Image& other) {
    image_ = other.image_;
    return *this;
  }
  ~Image() override = default;

  // The images in the list plus 1 for "(none)".
  int popCount() override;
  // "(none)" for row 0; the host's name of the row's image; "" past the end of the list.
  const char* popName(int row) override;
  // The host's scene reference of the held image; null.
  const char* Save(const SaveState& state) override;
  // The held image becomes the host's scene reference; "Could not load image" when the
  // host cannot restore it (the held image is null then).
  const char* Load(const LoadState& state) override;

  // The row of the held image: 0 without one, its 1-based place in the list, 1 when it is
  // not in the list.
  int SetPopUp();
  // Holds the image of the row: none for row 0 (or below), none past the end of the list.
  void GetPopUp(int row);
  // The n-th image counting from 0 (the first for n <= 0); null past the end.
  LWImageID getNumImage(int n);

  LWImageID getImage() const { return image_; }
  void setImage(LWImageID image) { image_ = image; }
  explicit operator bool() const { return image_ != nullptr; }

  // Facts of the held image through the list; neutral values without an image.
  const char* getName() const;
  const char* getFileName(int frame = 0) const;
  void getSize(int& width, int& height) const;
  bool isColour() const;
  bool hasAlpha() const;
  void getRGB(int x, int y, float rgb[3]) const;
  float getAlpha(int x, int y) const;

 private:
  LWImageList* list() const { return getGlobal(); }

  LWImageID image_ = nullptr;
};

}  // namespace hkit
