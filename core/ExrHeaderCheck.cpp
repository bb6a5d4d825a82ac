#include "core/ExrHeaderCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/SourceFile.h"

namespace exrcheck {

namespace {

constexpr std::uint32_t kMagic = 20000630;
constexpr std::uint32_t kTiledFlag = 0x200;
constexpr std::uint32_t kLongNamesFlag = 0x400;
constexpr std::uint32_t kNonImageFlag = 0x800;  // deep data
constexpr std::uint32_t kMultiPartFlag = 0x1000;
constexpr double kDeflateMaxRatio = 1032.0;

// Sequential little-endian reads of the file through a small window.
class Cursor {
 public:
  explicit Cursor(const SourceFile& file) : file_(file), size_(static_cast<std::uint64_t>(std::max<std::int64_t>(file.Size(), 0))) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t left() const { return size_ - std::min(pos_, size_); }
  std::uint64_t size() const { return size_; }

  // False at the end of the file.
  bool byte(std::uint8_t& out) {
    if (pos_ >= size_) return false;
    if (pos_ < windowStart_ || pos_ >= windowStart_ + window_.size()) fill();
    if (pos_ >= windowStart_ + window_.size()) return false;
    out = window_[static_cast<std::size_t>(pos_ - windowStart_)];
    ++pos_;
    return true;
  }
  bool u32(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!byte(b)) return false;
      out |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    return true;
  }
  bool i32(std::int32_t& out) {
    std::uint32_t u;
    if (!u32(u)) return false;
    std::memcpy(&out, &u, sizeof out);
    return true;
  }
  // A zero-terminated text of at most `max` characters; false when none ends in time.
  bool text(std::string& out, std::size_t max) {
    out.clear();
    for (;;) {
      std::uint8_t b;
      if (!byte(b)) return false;
      if (b == 0) return true;
      if (out.size() == max) return false;
      out.push_back(static_cast<char>(b));
    }
  }
  void skip(std::uint64_t n) { pos_ += n; }
  void seek(std::uint64_t position) { pos_ = position; }

 private:
  void fill() {
    window_.resize(64 * 1024);
    const std::int64_t got = file_.ReadAt(window_.data(), window_.size(), pos_);
    window_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    windowStart_ = pos_;
  }

  const SourceFile& file_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint64_t windowStart_ = 0;
};

// What the chunk arithmetic needs of one header. The library reads a header into one of
// its defaults, so an attribute missing from the file has the default's value: a data
// window of 64 x 64 pixels and ZIP compression.
struct Part {
  bool tiled = false;
  bool deep = false;
  bool haveWindow = true;
  std::int64_t width = 64, height = 64;
  bool haveTiles = false;
  std::uint32_t tileX = 0, tileY = 0;
  int levelMode = 0, roundingMode = 0;
  int compression = 3;
  double bytesPerPixel = 0;  // full-resolution bytes of one pixel over all channels
  bool haveChunkCount = false;
  std::int32_t chunkCount = 0;
};

int linesPerChunk(int compression) {
  switch (compression) {
    case 0:  // none
    case 1:  // RLE
    case 2:  // ZIPS
      return 1;
    case 3:  // ZIP
    case 5:  // PXR24
      return 16;
    case 4:  // PIZ
    case 6:  // B44
    case 7:  // B44A
    case 8:  // DWAA
      return 32;
    default:  // DWAB, and what the library refuses anyway
      return 256;
  }
}

// The greatest ratio of decoded to stored bytes of a compression, generously: deflate's
// 1032 : 1 for the ZIP kinds (PXR24 stores 24 of 32 bits first), 127 bytes in 2 for RLE,
// run-length Huffman codes for PIZ, 16 halves in 3 bytes for B44A, and a DC value per
// 8 x 8 block, deflated, for DWA.
double greatestRatio(int compression) {
  switch (compression) {
    case 0: return 1.0;
    case 1: return 64.0;
    case 2:
    case 3: return kDeflateMaxRatio;
    case 4: return 4096.0;
    case 5: return kDeflateMaxRatio * 4.0 / 3.0;
    case 6:
    case 7: return 16.0;
    default: return 64.0 * kDeflateMaxRatio;
  }
}

int levelCount(std::int64_t size, int rounding) {
  int n = 1;
  for (std::int64_t s = size; s > 1 && n < 64; ++n) s = rounding ? (s + 1) / 2 : s / 2;
  return n;
}

std::int64_t levelSize(std::int64_t size, int level, int rounding) {
  const std::int64_t step = std::int64_t{1} << std::min(level, 62);
  return std::max<std::int64_t>(1, rounding ? (size + step - 1) / step : size / step);
}

double tilesOf(std::int64_t w, std::int64_t h, std::uint32_t tx, std::uint32_t ty) {
  return std::ceil(static_cast<double>(w) / tx) * std::ceil(static_cast<double>(h) / ty);
}

// Chunks of the part as the library counts them from its header.
double chunksOf(const Part& p) {
  if (!p.haveWindow || p.width <= 0 || p.height <= 0) return 0;
  if (!p.tiled) return std::ceil(static_cast<double>(p.height) / linesPerChunk(p.compression));
  if (!p.haveTiles || p.tileX == 0 || p.tileY == 0) return 0;
  switch (p.levelMode) {
    case 1: {  // mip-map
      double total = 0;
      const int n = levelCount(std::max(p.width, p.height), p.roundingMode);
      for (int l = 0; l < n; ++l)
        total += tilesOf(levelSize(p.width, l, p.roundingMode), levelSize(p.height, l, p.roundingMode), p.tileX,
                         p.tileY);
      return total;
    }
    case 2: {  // rip-map
      double total = 0;
      const int nx = levelCount(p.width, p.roundingMode), ny = levelCount(p.height, p.roundingMode);
      for (int ly = 0; ly < ny; ++ly)
        for (int lx = 0; lx < nx; ++lx)
          total += tilesOf(levelSize(p.width, lx, p.roundingMode), levelSize(p.height, ly, p.roundingMode), p.tileX,
                           p.tileY);
      return total;
    }
    default: return tilesOf(p.width, p.height, p.tileX, p.tileY);
  }
}

// Decoded bytes of the part's largest chunk, as the library sizes its buffers.
double chunkBytesOf(const Part& p) {
  if (!p.haveWindow || p.width <= 0 || p.height <= 0) return 0;
  if (p.tiled) return p.haveTiles ? static_cast<double>(p.tileX) * p.tileY * p.bytesPerPixel : 0;
  return static_cast<double>(p.width) * linesPerChunk(p.compression) * p.bytesPerPixel;
}

// A count computed in double precision, as a whole number.
std::string count(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

[[noreturn]] void refuse(const SourceFile& file, const std::string& why) {
  throw std::runtime_error(file.Path() + ": damaged OpenEXR header: " + why);
}

// The value size of the attribute types the library reads field by field, whatever size
// the header states; -1 for the others (read by their stated size, or by content).
int fixedSize(const std::string& type) {
  static const std::pair<const char*, int> sizes[] = {
      {"box2i", 16},   {"box2f", 16},     {"chromaticities", 32}, {"compression", 1}, {"double", 8},
      {"envmap", 1},   {"float", 4},      {"int", 4},             {"keycode", 28},    {"lineOrder", 1},
      {"m33f", 36},    {"m33d", 72},      {"m44f", 64},           {"m44d", 128},      {"rational", 8},
      {"tiledesc", 9}, {"timecode", 8},   {"v2i", 8},             {"v2f", 8},         {"v2d", 16},
      {"v3i", 12},     {"v3f", 12},       {"v3d", 24},            {"deepImageState", 1}};
  for (const auto& [name, size] : sizes)
    if (type == name) return size;
  return -1;
}

// A channel list as the library reads it, entry by entry up to an empty name: its bytes
// per full-resolution pixel (subsampled channels counting their share), and false when
// the entries do not end exactly at the attribute's end.
bool readChannels(Cursor& in, std::uint64_t end, double& bytes) {
  bytes = 0;
  std::string name;
  for (;;) {
    if (in.position() >= end || !in.text(name, 255)) return false;
    if (name.empty()) return in.position() == end;
    std::int32_t type = 0, xSampling = 1, ySampling = 1;
    if (!in.i32(type)) return false;
    in.skip(4);  // linear flag and reserved bytes
    if (!in.i32(xSampling) || !in.i32(ySampling) || in.position() > end) return false;
    bytes += (type == 1 ? 2.0 : 4.0) / (std::max(xSampling, 1) * static_cast<double>(std::max(ySampling, 1)));
  }
}

}  // namespace

void CheckHeaders(const SourceFile& file, int maxTileEdge, bool wholeImage) {
  Cursor in(file);
  std::uint32_t magic = 0, version = 0;
  if (!in.u32(magic) || magic != kMagic || !in.u32(version) || (version & 0xFF) != 2) return;
  const bool multiPart = (version & kMultiPartFlag) != 0;
  const std::size_t maxName = (version & kLongNamesFlag) ? 255 : 31;

  std::vector<Part> parts;
  for (;;) {
    Part part;
    part.tiled = !multiPart && (version & kTiledFlag) != 0;
    part.deep = !multiPart && (version & kNonImageFlag) != 0;
    bool any = false;
    for (;;) {
      std::string name, type;
      if (!in.text(name, maxName)) refuse(file, "an attribute name does not end");
      if (name.empty()) break;
      any = true;
      if (!in.text(type, maxName)) refuse(file, "the type of attribute \"" + name + "\" does not end");
      std::int32_t size = 0;
      if (!in.i32(size)) refuse(file, "attribute \"" + name + "\" has no size");
      if (size < 0 || static_cast<std::uint64_t>(size) > in.left())
        refuse(file, "attribute \"" + name + "\" of type " + type + " claims " + std::to_string(size) +
                         " bytes, more than the " + std::to_string(in.left()) + " left in the file");
      const std::uint64_t valueEnd = in.position() + static_cast<std::uint64_t>(size);
      const int fixed = fixedSize(type);
      if (fixed >= 0 && size != fixed)
        refuse(file, "attribute \"" + name + "\" of type " + type + " states " + std::to_string(size) +
                         " bytes instead of " + std::to_string(fixed));
      if (type == "preview") {
        std::uint32_t w = 0, h = 0;
        if (size < 8 || !in.u32(w) || !in.u32(h) ||
            8.0 + 4.0 * static_cast<double>(w) * static_cast<double>(h) != static_cast<double>(size))
          refuse(file, "preview \"" + name + "\" claims other pixels than its " + std::to_string(size) + " bytes");
      } else if (type == "stringvector") {
        while (in.position() < valueEnd) {
          std::int32_t length = 0;
          if (!in.i32(length) || length < 0 || in.position() + static_cast<std::uint64_t>(length) > valueEnd)
            refuse(file, "a string of \"" + name + "\" runs past the attribute");
          in.skip(static_cast<std::uint64_t>(length));
        }
      } else if (type == "chlist") {
        double bytes = 0;
        if (!readChannels(in, valueEnd, bytes))
          refuse(file, "the channel list \"" + name + "\" does not end at its " + std::to_string(size) + " bytes");
        if (name == "channels") part.bytesPerPixel = bytes;
      } else if (type == "box2i" && name == "dataWindow") {
        std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        in.i32(x0);
        in.i32(y0);
        in.i32(x1);
        in.i32(y1);
        part.haveWindow = true;
        part.width = std::int64_t{x1} - x0 + 1;
        part.height = std::int64_t{y1} - y0 + 1;
      } else if (type == "tiledesc" && name == "tiles") {
        std::uint8_t mode = 0;
        in.u32(part.tileX);
        in.u32(part.tileY);
        in.byte(mode);
        part.haveTiles = true;
        part.levelMode = mode & 0x0F;
        part.roundingMode = (mode >> 4) & 0x0F;
        if (maxTileEdge > 0 && (part.tileX > static_cast<std::uint32_t>(maxTileEdge) ||
                                part.tileY > static_cast<std::uint32_t>(maxTileEdge)))
          refuse(file, "tiles of " + std::to_string(part.tileX) + " x " + std::to_string(part.tileY) +
                           " pixels, more than " + std::to_string(maxTileEdge) + " each way");
      } else if (type == "compression" && name == "compression") {
        std::uint8_t c = 0;
        in.byte(c);
        part.compression = c;
      } else if (type == "int" && name == "chunkCount") {
        part.haveChunkCount = in.i32(part.chunkCount);
      } else if (type == "string" && name == "type") {
        std::string value;
        for (std::int32_t i = 0; i < size; ++i) {
          std::uint8_t b = 0;
          if (!in.byte(b)) break;
          value.push_back(static_cast<char>(b));
        }
        // A single-part file's kind is its version flags'; the library reads a part's
        // kind from this attribute only in a multi-part file.
        if (multiPart) {
          part.tiled = value == "tiledimage" || value == "deeptile";
          part.deep = value.rfind("deep", 0) == 0;
        }
      }
      in.seek(valueEnd);
      if (in.position() > in.size()) refuse(file, "attribute \"" + name + "\" runs past the end of the file");
    }
    if (!any && multiPart && !parts.empty()) break;  // the empty header ends the list
    parts.push_back(part);
    if (!multiPart) break;
  }

  const double fileBytes = static_cast<double>(in.size());
  double chunks = 0;
  for (const Part& p : parts) {
    if (p.haveChunkCount && p.chunkCount < 0) refuse(file, "a negative chunk count");
    // A multi-part file states its count; the library checks it against the header's.
    chunks += std::max(chunksOf(p), p.haveChunkCount ? static_cast<double>(p.chunkCount) : 0.0);
    const double chunkBytes = p.deep ? 0 : chunkBytesOf(p);
    if (chunkBytes > static_cast<double>(kChunkBudget) && chunkBytes > fileBytes * kDeflateMaxRatio)
      refuse(file, "one chunk would decode to " + count(chunkBytes) +
                       " bytes, more than a file of " + std::to_string(in.size()) + " bytes can hold");
    if (wholeImage && !p.deep && p.haveWindow && p.width > 0 && p.height > 0) {
      const double imageBytes = static_cast<double>(p.width) * static_cast<double>(p.height) * p.bytesPerPixel;
      if (imageBytes > fileBytes * greatestRatio(p.compression))
        refuse(file, "its " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                         " pixels are more than a file of " + std::to_string(in.size()) + " bytes can hold");
    }
  }
  if (8.0 * chunks > static_cast<double>(in.left()))
    refuse(file, "its " + count(chunks) +
                     " chunks need a larger offset table than the " + std::to_string(in.left()) +
                     " bytes after the header");
}

}  // namespace exrcheck
