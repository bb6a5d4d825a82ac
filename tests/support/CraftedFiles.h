// Small hand-made PNG and OpenEXR files, byte by byte, for inputs that no library writer
// makes: headers that claim far more than the file holds. Shared by the test suites and
// the fuzz targets' seed generator.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace crafted {

inline std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---- PNG ----

inline std::string pngSignature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

// A whole chunk: length, type, data, CRC.
inline std::string pngChunk(const char* type, const std::string& data) {
  const std::string body = std::string(type, 4) + data;
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
}

inline std::string pngHeader(std::uint32_t width, std::uint32_t height, int depth, int colourType) {
  return pngChunk("IHDR", be32(width) + be32(height) + std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0});
}

inline std::string pngData(const std::string& raw) {
  std::vector<Bytef> packed(::compressBound(static_cast<uLong>(raw.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  ::compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  return pngChunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
}

// A PNG whose header claims 2147483647 x 1 pixels of 16-bit RGBA, with a few bytes of
// image data.
inline std::string pngHugeHeader() {
  return pngSignature() + pngHeader(0x7FFFFFFFu, 1, 16, 6) + pngData(std::string(8, '\0')) + pngChunk("IEND", "");
}

// A 1 x 1 grey PNG header followed by an ancillary chunk of `type` that claims nearly
// 2 GB and ends at once.
inline std::string pngHugeChunk(const char* type) {
  return pngSignature() + pngHeader(1, 1, 8, 0) + be32(0x7FFFFF00u) + std::string(type, 4);
}

// ---- OpenEXR ----

inline std::string exrAttribute(const std::string& name, const std::string& type, const std::string& value) {
  return name + '\0' + type + '\0' + le32(static_cast<std::uint32_t>(value.size())) + value;
}

inline std::string exrMagic(std::uint32_t flags) { return le32(20000630) + le32(2 | flags); }

inline std::string exrBox(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return le32(static_cast<std::uint32_t>(x0)) + le32(static_cast<std::uint32_t>(y0)) +
         le32(static_cast<std::uint32_t>(x1)) + le32(static_cast<std::uint32_t>(y1));
}

// The attributes every image needs, for one half channel "Y", no compression.
inline std::string exrCommonAttributes(std::int32_t width, std::int32_t height) {
  const std::string channels = std::string("Y\0", 2) + le32(1) + std::string(4, '\0') + le32(1) + le32(1) + '\0';
  const std::string one = le32(0x3F800000u);  // 1.0f
  return exrAttribute("channels", "chlist", channels) + exrAttribute("compression", "compression", std::string(1, '\0')) +
         exrAttribute("dataWindow", "box2i", exrBox(0, 0, width - 1, height - 1)) +
         exrAttribute("displayWindow", "box2i", exrBox(0, 0, width - 1, height - 1)) +
         exrAttribute("lineOrder", "lineOrder", std::string(1, '\0')) + exrAttribute("pixelAspectRatio", "float", one) +
         exrAttribute("screenWindowCenter", "v2f", std::string(8, '\0')) + exrAttribute("screenWindowWidth", "float", one);
}

// A complete tiled, mip-mapped (rounding down) file of one uncompressed half channel "Y",
// every sample 1.0, with tiles of tileX x tileY; only for pictures of a few tiles.
inline std::string exrTiled(std::int32_t width, std::int32_t height, std::uint32_t tileX, std::uint32_t tileY) {
  std::string header = exrMagic(0x200) + exrCommonAttributes(width, height) +
                       exrAttribute("tiles", "tiledesc", le32(tileX) + le32(tileY) + std::string(1, '\1')) + '\0';
  struct Chunk {
    int x, y, level, w, h;
  };
  std::vector<Chunk> chunks;
  for (int level = 0;; ++level) {
    const int lw = std::max(1, width >> level), lh = std::max(1, height >> level);
    for (int ty = 0; static_cast<std::int64_t>(ty) * tileY < lh; ++ty)
      for (int tx = 0; static_cast<std::int64_t>(tx) * tileX < lw; ++tx)
        chunks.push_back({tx, ty, level, static_cast<int>(std::min<std::int64_t>(tileX, lw - std::int64_t{tx} * tileX)),
                          static_cast<int>(std::min<std::int64_t>(tileY, lh - std::int64_t{ty} * tileY))});
    if (lw == 1 && lh == 1) break;
  }
  std::uint64_t at = header.size() + 8 * chunks.size();
  std::string offsets, data;
  for (const Chunk& c : chunks) {
    offsets += le64(at);
    std::string pixels;
    for (int i = 0; i < c.w * c.h; ++i) pixels += std::string("\x00\x3c", 2);  // half 1.0
    const std::string chunk = le32(static_cast<std::uint32_t>(c.x)) + le32(static_cast<std::uint32_t>(c.y)) +
                              le32(static_cast<std::uint32_t>(c.level)) + le32(static_cast<std::uint32_t>(c.level)) +
                              le32(static_cast<std::uint32_t>(pixels.size())) + pixels;
    data += chunk;
    at += chunk.size();
  }
  return header + offsets + data;
}

// A header whose one attribute claims `size` bytes and ends there.
inline std::string exrHugeAttribute(std::uint32_t size = 0x6E6E6E6Eu) {
  return exrMagic(0) + std::string("x\0y\0", 4) + le32(size);
}

// Headers of a few bytes each that claim gigabytes, with what each claims.
struct Claim {
  const char* what;
  std::string bytes;
};
inline std::vector<Claim> exrClaims() {
  const std::string tiles1 = exrAttribute("tiles", "tiledesc", le32(1) + le32(1) + std::string(1, '\1'));
  return {
      {"an attribute of 1.85 GB", exrHugeAttribute()},
      {"a preview of 65535 x 65535 pixels in 8 bytes",
       exrMagic(0) + exrCommonAttributes(1, 1) + exrAttribute("preview", "preview", le32(65535) + le32(65535)) + '\0'},
      {"a string vector's string of 2 GB",
       exrMagic(0) + exrCommonAttributes(1, 1) + exrAttribute("multiView", "stringvector", le32(0x7FFFFFFF)) + '\0'},
      {"4 G tiles of one pixel", exrMagic(0x200) + exrCommonAttributes(65536, 65536) + tiles1 + '\0' + le64(0)},
      {"a scan line of 2 GB", exrMagic(0) + exrCommonAttributes(1 << 30, 1) + '\0' + le64(0)},
      // Without a data window the library takes its default one, 64 x 64 pixels: the tiles
      // of 65540 x 2304 pixels would still cost 300 MB a buffer.
      {"tiles of 65540 x 2304 without a data window",
       exrMagic(0x200) +
           exrAttribute("channels", "chlist",
                        std::string("Y\0", 2) + le32(1) + std::string(4, '\0') + le32(1) + le32(1) + '\0') +
           exrAttribute("tiles", "tiledesc", le32(65540) + le32(2304) + std::string(1, '\0')) + '\0' + le64(0)},
      // One tile would decode to more bytes than 64 bits count.
      {"tiles of 4294967295 x 4294967295",
       exrMagic(0x200) + exrCommonAttributes(1, 1) +
           exrAttribute("tiles", "tiledesc", le32(0xFFFFFFFFu) + le32(0xFFFFFFFFu) + std::string(1, '\0')) + '\0' +
           le64(0)},
      // A single-part file is tiled by its version flags, whatever its "type" says; its
      // tiles of 4 x 33554436 pixels would cost 268 MB a buffer.
      {"tiles of 4 x 33554436 under a scan-line type",
       exrMagic(0x200) + exrCommonAttributes(5, 3) + exrAttribute("type", "string", "scanlineimage") +
           exrAttribute("tiles", "tiledesc", le32(4) + le32(0x02000004u) + std::string(1, '\0')) + '\0' + le64(0) +
           le64(0)},
      // The library reads a channel list entry by entry, not by its stated size: what the
      // size claims beyond the entries is read as the next attribute, here one of 1.6 GB.
      {"a channel list hiding an attribute of 1.6 GB",
       exrMagic(0x200) +
           exrAttribute("channels", "chlist",
                        std::string("Y\0", 2) + le32(1) + std::string(4, '\0') + le32(1) + le32(1) + '\0' +
                            std::string("q\0r\0", 4) + le32(0x60000000u) + std::string(2, '\0')) +
           '\0'},
  };
}

}  // namespace crafted
