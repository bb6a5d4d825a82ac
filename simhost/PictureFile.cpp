/*
 * Loads small pictures into one common layout of four floats per pixel and saves them again, as
 * PNG or as portable float maps. Reading goes by content and not by file extension: the PNG reader
 * is tried first, the float map reader only when that one fails. Both readers check everything
 * they need before they touch the output, so a read that returns false leaves it as it was. The
 * writers take the same layout and pick from it the channels that the colour and alpha flags ask
 * for.
 */
#include "simhost/PictureFile.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace simhost {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A header from outside: refuse sizes that cannot be a small test picture.
bool plausibleSize(long long w, long long h) {
  // The side limits are tested first and keep the product within 2^32. The area cap is 2^26
  // pixels, so 8192 x 8192 passes and 65536 x 1025 does not.
  return w > 0 && h > 0 && w <= 65536 && h <= 65536 && w * h <= (1ll << 26);
}

bool readPNG(const std::string& fileName, PictureData& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, fileName.c_str())) return false;
  if (!plausibleSize(image.width, image.height)) {
    // After a successful begin, libpng holds read state that an early exit has to release.
    png_image_free(&image);
    return false;
  }
  // The file's own channels must be noted before the next step overwrites the format with RGBA,
  // which makes libpng expand the picture to four channels.
  bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.colour = colour;
  out.alpha = alpha;
  out.rgba.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out.rgba[i] = bytes[i] / 255.0f;
  return true;
}

bool littleEndian() {
  const std::uint16_t one = 1;
  unsigned char b;
  std::memcpy(&b, &one, 1);
  return b == 1;
}

void swapBytes(float& f) {
  unsigned char b[4];
  std::memcpy(b, &f, 4);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
  std::memcpy(&f, b, 4);
}

bool readPFM(const std::string& fileName, PictureData& out) {
  File f(std::fopen(fileName.c_str(), "rb"));
  if (!f) return false;
  char kind[3] = {};
  int w = 0, h = 0;
  double scale = 0;
  if (std::fscanf(f.get(), "%2s %d %d %lf", kind, &w, &h, &scale) != 4) return false;
  // Exactly one byte separates the header from the samples. Left unread, it would shift each float
  // by a byte.
  if (std::fgetc(f.get()) == EOF) return false;
  bool colour = std::strcmp(kind, "PF") == 0;
  if (!colour && std::strcmp(kind, "Pf") != 0) return false;
  if (!plausibleSize(w, h)) return false;
  int channels = colour ? 3 : 1;
  std::vector<float> samples(static_cast<std::size_t>(w) * h * channels);
  if (std::fread(samples.data(), sizeof(float), samples.size(), f.get()) != samples.size()) return false;
  // The sign of the scale gives the byte order, negative for little-endian; its size is ignored.
  // With -1.0 on a little-endian machine both sides are true and nothing is swapped.
  bool swap = (scale < 0) != littleEndian();
  out.width = w;
  out.height = h;
  out.colour = colour;
  out.alpha = false;
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 1.0f);
  for (int y = 0; y < h; ++y)  // stored bottom row first
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // The source row is mirrored: with h = 3, output row 0 comes from stored row 2. Grey
        // repeats its one sample in all three colours, and alpha keeps the 1.0 from the fill.
        float v = samples[(static_cast<std::size_t>(h - 1 - y) * w + x) * channels + (colour ? c : 0)];
        if (swap) swapBytes(v);
        out.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] = v;
      }
  return true;
}

}  // namespace

bool readPicture(const std::string& fileName, PictureData& out) {
  return readPNG(fileName, out) || readPFM(fileName, out);
}

bool writePNG(const std::string& fileName, const PictureData& p) {
  if (p.width <= 0 || p.height <= 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = (p.colour ? PNG_FORMAT_FLAG_COLOR : 0) | (p.alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
  // Must agree with the format above, because the row stride of 0 passed below lets libpng work
  // out the row length from that format.
  int channels = (p.colour ? 3 : 1) + (p.alpha ? 1 : 0);
  std::vector<png_byte> bytes(static_cast<std::size_t>(p.width) * p.height * channels);
  for (std::size_t i = 0, n = static_cast<std::size_t>(p.width) * p.height; i < n; ++i) {
    const float* px = &p.rgba[i * 4];
    png_byte* o = &bytes[i * channels];
    // Clamping comes first so that the rounded value fits a byte: 0.5 becomes 127.5 and then 128,
    // and 1.7 becomes 255.
    auto q = [](float v) { return static_cast<png_byte>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    int k = 0;
    if (p.colour) {
      o[k++] = q(px[0]), o[k++] = q(px[1]), o[k++] = q(px[2]);
    } else {
      o[k++] = q(px[0]);
    }
    if (p.alpha) o[k++] = q(px[3]);
  }
  return png_image_write_to_file(&image, fileName.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

bool writePFM(const std::string& fileName, const PictureData& p) {
  if (p.width <= 0 || p.height <= 0) return false;
  File f(std::fopen(fileName.c_str(), "wb"));
  if (!f) return false;
  std::fprintf(f.get(), "%s\n%d %d\n%s\n", p.colour ? "PF" : "Pf", p.width, p.height, littleEndian() ? "-1.0" : "1.0");
  int channels = p.colour ? 3 : 1;
  std::vector<float> row(static_cast<std::size_t>(p.width) * channels);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < channels; ++c) row[static_cast<std::size_t>(x) * channels + c] = p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + c];
    if (std::fwrite(row.data(), sizeof(float), row.size(), f.get()) != row.size()) return false;
  }
  // Flushing brings late write errors, such as a full disk, into the result; the closer drops what
  // fclose returns.
  return std::fflush(f.get()) == 0;
}

}  // namespace simhost
