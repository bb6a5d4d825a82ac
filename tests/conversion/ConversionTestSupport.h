// Small sources, monitors and files for the conversion tests: PNG files written with
// libpng, OpenEXR files written with Imf, a synthetic in-memory source, a recording
// progress monitor, and reading a written tiled file back level by level.
#pragma once
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfTiledInputFile.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "conversion/ConversionReader.h"
#include "conversion/EXRWriter.h"
#include "framework/BaseMonitor.h"
#include "support/TempDir.h"

namespace convtest {

// A file name in a fresh directory of its own, removed with the directory.
struct TempFile {
  explicit TempFile(const std::string& name) : path(dir / name) {}
  zmtest::TempDir dir;
  std::string path;
};

// ---- PNG files ----

struct PngSpec {
  int width = 4;
  int height = 3;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;  // tRNS of a palette image
  bool greyOrRgbTransparent = false;   // tRNS of a grey or RGB image
  png_color_16 transparent{};
  // Stored sample value of (x, y, sample index within the pixel).
  std::function<unsigned(int, int, int)> sample = [](int x, int y, int c) { return unsigned(x + 10 * y + 100 * c); };
};

inline int samplesPerPixel(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

inline void WritePng(const std::string& path, const PngSpec& spec) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int spp = samplesPerPixel(spec.colorType);
  const int perByte = spec.bitDepth < 8 ? 8 / spec.bitDepth : 1;
  const std::size_t rowBytes = spec.bitDepth < 8 ? std::size_t((spec.width + perByte - 1) / perByte)
                                                  : std::size_t(spec.width) * spp * (spec.bitDepth / 8);
  std::vector<std::vector<png_byte>> rows(spec.height, std::vector<png_byte>(rowBytes, 0));
  for (int y = 0; y < spec.height; ++y)
    for (int x = 0; x < spec.width; ++x)
      for (int c = 0; c < spp; ++c) {
        const unsigned v = spec.sample(x, y, c);
        if (spec.bitDepth == 16) {
          rows[y][2 * (x * spp + c)] = png_byte(v >> 8);
          rows[y][2 * (x * spp + c) + 1] = png_byte(v & 0xFF);
        } else if (spec.bitDepth == 8) {
          rows[y][x * spp + c] = png_byte(v);
        } else {
          const int shift = 8 - spec.bitDepth * (x % perByte + 1);
          rows[y][x / perByte] |= png_byte((v & ((1u << spec.bitDepth) - 1)) << shift);
        }
      }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    throw std::runtime_error("libpng failed writing " + path);
  }
  png_init_io(png, out);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, const_cast<png_colorp>(spec.palette.data()), int(spec.palette.size()));
  if (!spec.paletteAlpha.empty())
    png_set_tRNS(png, info, const_cast<png_bytep>(spec.paletteAlpha.data()), int(spec.paletteAlpha.size()), nullptr);
  if (spec.greyOrRgbTransparent)
    png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(&spec.transparent));
  png_write_info(png, info);
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// ---- OpenEXR files ----

struct ExrChannel {
  std::string name;
  Imf::PixelType type;
};

// A scan-line file over the data window; value(x, y, channel index) in file coordinates.
inline void WriteScanlineExr(const std::string& path, const Imath::Box2i& window, const std::vector<ExrChannel>& channels,
                             const std::function<double(int, int, int)>& value) {
  Imf::Header header(window, window);
  for (const ExrChannel& c : channels) header.channels().insert(c.name, Imf::Channel(c.type));
  const int w = window.max.x - window.min.x + 1;
  const int h = window.max.y - window.min.y + 1;
  std::vector<std::vector<char>> stores;
  Imf::FrameBuffer frame;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::size_t size = channels[i].type == Imf::HALF ? 2 : 4;
    stores.emplace_back(size * std::size_t(w) * std::size_t(h));
    char* base = stores.back().data();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        char* at = base + size * (std::size_t(y) * w + x);
        const double v = value(window.min.x + x, window.min.y + y, int(i));
        if (channels[i].type == Imf::HALF) *reinterpret_cast<half*>(at) = half(float(v));
        if (channels[i].type == Imf::FLOAT) *reinterpret_cast<float*>(at) = float(v);
        if (channels[i].type == Imf::UINT) *reinterpret_cast<std::uint32_t*>(at) = std::uint32_t(v);
      }
    frame.insert(channels[i].name, Imf::Slice::Make(channels[i].type, base, window, size, size * std::size_t(w)));
  }
  Imf::OutputFile file(path.c_str(), header);
  file.setFrameBuffer(frame);
  file.writePixels(h);
}

// Written files are read back on the test's own thread. OpenEXR's worker tasks report
// their end through atomics inside the library, which the race checker cannot see, so a
// threaded read-back would be reported as racing with the test's later use of the data.
inline constexpr int kReadBackThreads = 0;

// The same holds for a conversion source read by OpenEXR's own workers inside the
// writer's read-ahead: under the race checker the tests open sources single-threaded.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRaceChecked = true;
#else
inline constexpr bool kRaceChecked = false;
#endif

// One level of a tiled file, every channel read as float (UINT as its integer value).
struct Level {
  int width = 0;
  int height = 0;
  std::vector<std::vector<double>> channels;  // in the file's channel order
  std::vector<std::string> names;
  double at(int channel, int x, int y) const { return channels[channel][std::size_t(y) * width + x]; }
  // The file keeps its channels in name order.
  double at(const std::string& name, int x, int y) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return at(int(i), x, y);
    throw std::out_of_range("no channel " + name);
  }
};

inline Level ReadLevel(Imf::TiledInputFile& file, int level) {
  const Imath::Box2i dw = file.dataWindowForLevel(level);
  Level out;
  out.width = dw.max.x - dw.min.x + 1;
  out.height = dw.max.y - dw.min.y + 1;
  const std::size_t samples = std::size_t(out.width) * out.height;
  std::vector<std::vector<float>> floats;
  std::vector<std::vector<std::uint32_t>> uints;
  Imf::FrameBuffer frame;
  const Imf::ChannelList& list = file.header().channels();
  for (Imf::ChannelList::ConstIterator c = list.begin(); c != list.end(); ++c) {
    out.names.push_back(c.name());
    floats.emplace_back();
    uints.emplace_back();
    if (c.channel().type == Imf::UINT) {
      uints.back().assign(samples, 0);
      frame.insert(c.name(), Imf::Slice::Make(Imf::UINT, uints.back().data(), dw, 4, 4 * std::size_t(out.width)));
    } else {
      floats.back().assign(samples, 0.0f);
      frame.insert(c.name(), Imf::Slice::Make(Imf::FLOAT, floats.back().data(), dw, 4, 4 * std::size_t(out.width)));
    }
  }
  file.setFrameBuffer(frame);
  file.readTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level);
  for (std::size_t i = 0; i < floats.size(); ++i) {
    std::vector<double> values(samples);
    for (std::size_t s = 0; s < samples; ++s) values[s] = uints[i].empty() ? double(floats[i][s]) : double(uints[i][s]);
    out.channels.push_back(std::move(values));
  }
  return out;
}

// ---- a synthetic source ----

// Channels of any pixel type whose samples come from a function of (x, y, channel index),
// written with the channel's own WritePixel(float) (or the int itself for Int channels).
// It can be told to fail at a band, and counts which threads read it.
class MemoryReader : public ConversionReader {
 public:
  struct Channel {
    std::string name;
    Pixel::Type type;
  };
  MemoryReader(int width, int height, std::vector<Channel> channels, std::function<double(int, int, int)> value)
      : width_(width), height_(height), channels_(std::move(channels)), value_(std::move(value)) {
    PrepareTarget(*this, 1);
  }

  void PrepareTarget(Image& target, int rows) override {
    target.Empty();
    target.SetDimension(width_, rows);
    fullHeight = height_;
    for (const Channel& c : channels_) target.AddChannel(c.name, c.type);
  }
  void ReadNextScanlines(Image& target) override {
    if (failAtBand_ >= 0 && bandsRead_ == failAtBand_) throw std::runtime_error("source damaged at band " + std::to_string(bandsRead_));
    ++bandsRead_;
    const int h = target.GetHeight();
    for (std::size_t i = 0; i < channels_.size(); ++i) {
      BaseImageChannel* store = target.GetChannelList()[i]->GetStore();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < target.GetWidth(); ++x) {
          const double v = value_(x, nextRow + y, int(i));
          if (channels_[i].type == Pixel::Int)
            *static_cast<std::uint32_t*>(store->storage(x, y)) = std::uint32_t(v);
          else
            store->WritePixel(float(v), x, y);
        }
    }
    rowsDelivered_ += h;
    nextRow += h;
  }

  void failAtBand(int band) { failAtBand_ = band; }
  int bandsRead() const { return bandsRead_; }
  int rowsDelivered() const { return rowsDelivered_; }

 private:
  int width_;
  int height_;
  std::vector<Channel> channels_;
  std::function<double(int, int, int)> value_;
  int failAtBand_ = -1;
  int bandsRead_ = 0;
  int rowsDelivered_ = 0;
};

// ---- a recording monitor ----

class RecordingMonitor : public hkit::BaseMonitor {
 public:
  struct Step {
    unsigned increment;
    std::string text;
  };
  void Setup(std::string, unsigned int, const char*) override {}
  void init(unsigned int t, std::string text) override {
    total = t;
    inits.push_back(std::move(text));
  }
  bool step(unsigned int increment, std::string text) override {
    counted += increment;
    steps.push_back({increment, std::move(text)});
    // From the scripted counted step on the user has pressed stop, as a host monitor
    // keeps answering once its abort button was pressed.
    if (increment > 0 && ++countedSteps == stopAtCountedStep) aborted = true;
    return aborted;
  }
  using hkit::BaseMonitor::step;
  void done() override { ++doneCalls; }
  void close() override {}

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Step& s : steps) out.push_back(s.text);
    return out;
  }
  bool saw(const std::string& text) const {
    for (const Step& s : steps)
      if (s.text == text) return true;
    return false;
  }

  unsigned total = 0;
  unsigned counted = 0;
  int countedSteps = 0;
  int stopAtCountedStep = 0;  // 0: never
  bool aborted = false;
  int doneCalls = 0;
  std::vector<std::string> inits;
  std::vector<Step> steps;
};

// ---- looking at images ----

inline std::vector<std::string> NamesOf(const Image& image) {
  std::vector<std::string> names;
  for (const NamedImageChannel* c : image.GetChannelList()) names.push_back(c->GetName());
  return names;
}

inline std::vector<Pixel::Type> TypesOf(const Image& image) {
  std::vector<Pixel::Type> types;
  for (const NamedImageChannel* c : image.GetChannelList()) types.push_back(c->GetType());
  return types;
}

// Sample (x, y) of the named channel as float, through the channel's own conversion.
inline float ReadFloat(const Image& image, const std::string& name, int x, int y) {
  const NamedImageChannel* channel = FindChannel(image, name);
  if (!channel) throw std::out_of_range("no channel " + name);
  float v = -1;
  channel->GetStore()->ReadPixel(v, x, y);
  return v;
}

// The stored sample itself.
template <class T>
T Stored(const Image& image, const std::string& name, int x, int y) {
  const NamedImageChannel* channel = FindChannel(image, name);
  if (!channel) throw std::out_of_range("no channel " + name);
  return *static_cast<const T*>(channel->GetStore()->storage(x, y));
}

// ---- converting ----

struct ConvertOptions {
  int tile = 64;
  ExrFilterMode mode = EXR_FILTER_GAUSSIAN;
  float sourceGamma = 1.0f;
  float targetGamma = 1.0f;
  Imf::Compression compression = Imf::ZIP_COMPRESSION;
};

// One writer over the reader into path, destroyed before returning (the file is then
// closed); WriteNow's answer. The message is left alone.
inline bool Convert(ConversionReader& reader, const std::string& path, RecordingMonitor& monitor,
                    const ConvertOptions& options = {}) {
  EXRWriter writer(&reader, &monitor, path, options.compression, options.tile, options.mode);
  std::string message = "untouched";
  const bool result = writer.WriteNow(message, options.sourceGamma, options.targetGamma);
  if (message != "untouched") throw std::logic_error("WriteNow changed its message");
  return result;
}

}  // namespace convtest
