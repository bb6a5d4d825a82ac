// Conversion source over a non-interlaced PNG file (grey, grey and alpha, RGB, RGB and
// alpha, palette; 1 to 16 bits), decoded row by row through libpng. Channels "Y" for grey
// pictures (and palettes whose entries are all grey), "R", "G", "B" otherwise, then "A";
// unsigned char for 8-bit samples (read back as v / 255), short for 16-bit ones (stored as
// s x 32640 / 65535, read back as s / 65535).
//
// The decoded layout (libpng's transforms) is settled once, when the reader is made; band
// preparations only rebuild channels. libpng reports an error by a long jump: every call
// that can fail runs inside a small guard function of its own that holds no C++ object, so
// the jump skips no destructor, and the failure becomes std::runtime_error. Interlaced
// files cannot be decoded row by row and are refused, and so is a header claiming more
// image data than the file could hold at deflate's greatest ratio (about 1032 : 1).
// Only regular files are read, and only the chunks the reader uses (IHDR, PLTE, tRNS,
// IDAT, IEND); the others are skipped without being allocated.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "conversion/ConversionReader.h"
#include "conversion/imageInfo.h"

class PNGReader : public ConversionReader {
 public:
  // False (info untouched) when the file cannot be opened, is not a regular file, is
  // shorter than 8 bytes, or the signature is not PNG's (libpng is then not asked). With
  // a readable header the facts are filled in and the answer is whether the file is not
  // interlaced; with an unreadable one the answer is true, the facts as far as libpng got.
  static bool isValidFile(const std::string& file, imageInfo& info);

  // Throws std::runtime_error when the file cannot be opened or read as a PNG file, and
  // (naming the claimed size) when its header claims more data than the file can hold.
  explicit PNGReader(const std::string& file);
  ~PNGReader() override;
  PNGReader(const PNGReader&) = delete;
  PNGReader& operator=(const PNGReader&) = delete;

  void PrepareTarget(Image& target, int rows) override;
  // Lines after the file's last row are left as they are.
  void ReadNextScanlines(Image& target) override;
  std::string GetSourceFileName() const override { return sourceName; }

  // One decoded row (samples of T: unsigned char, or unsigned short as two bytes, most
  // significant first, as PNG stores them) into line `line` of target.
  template <class T>
  void convertLine(Image& target, const T* row, int line);

 private:
  void release() noexcept;

  std::string sourceName;
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep rowBuffer = nullptr;
  png_color palette[PNG_MAX_PALETTE_LENGTH] = {};
  std::int32_t paletteSize = 0;
  bool greyPalette = false;
  std::int32_t colourType = 0;
  std::int32_t sixteenBit = 0;
  std::int32_t rowsRead = 0;
  std::int32_t pngWidth = 0;
  std::int32_t pngHeight = 0;
};
