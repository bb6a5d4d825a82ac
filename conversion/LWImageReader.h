// Conversion source over an image loaded in the host, read pixel by pixel through the
// host's image list ("LW Image List 3"). Channels "R", "G", "B" for a colour image, "Y"
// for a grey one, then "A" when the image has alpha; all float. Bands are at most as
// high as the image; a band that would run past its last row reads nothing.
#pragma once
#include "conversion/ConversionReader.h"
#include "framework/Image.h"

class LWImageReader : public ConversionReader {
 public:
  // Keeps its own handle on the image (one more user of the image list while it lives).
  // Throws std::runtime_error when the handle holds no image or the image has no pixels.
  explicit LWImageReader(hkit::Image image);
  ~LWImageReader() override = default;

  void PrepareTarget(Image& target, int rows) override;
  void ReadNextScanlines(Image& target) override;

 private:
  hkit::Image image;
};
