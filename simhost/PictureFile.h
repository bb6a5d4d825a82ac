// Reading and writing small pictures as files: PNG through libpng's simplified interface
// (8 bits per sample) and portable float maps (32-bit floats, grey or RGB).
#pragma once
#include <string>
#include <vector>

namespace simhost {

struct PictureData {
  int width = 0, height = 0;
  bool colour = true;
  bool alpha = false;
  std::vector<float> rgba;  // width x height x 4, rows top first, 0 to 1; grey in all three
};

// False when the file cannot be read as a PNG or a portable float map.
bool readPicture(const std::string& fileName, PictureData& out);
// Channels written: grey, RGB or RGBA as `colour` and `alpha` say; values clamped to 0..1.
bool writePNG(const std::string& fileName, const PictureData& picture);
// Grey ("Pf") or RGB ("PF"), little-endian; alpha is dropped.
bool writePFM(const std::string& fileName, const PictureData& picture);

}  // namespace simhost
