// Test inputs of the image core: real OpenEXR files of every layout the core meets,
// written with the library (into a zmtest::TempDir), and an in-memory image
// source whose reads can be counted, blocked or made to fail.
#pragma once
#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepTiledOutputFile.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfPartType.h>
#include <ImfTiledOutputFile.h>
#include <ImfTiledOutputPart.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ImageProvider.h"
#include "core/SimpleImage.h"
#include "core/zantoCoreImage.h"
#include "support/TempDir.h"

namespace testimg {

using TempDir = zmtest::TempDir;

// Value of channel c at pixel (x, y) of a level, x and y relative to the data window.
using ValueFn = std::function<float(int channel, int level, int x, int y)>;

inline float defaultValue(int channel, int level, int x, int y) {
  return static_cast<float>(channel * 100000 + level * 10000 + y * 100 + x);
}

struct ExrLayout {
  int width = 64;
  int height = 64;
  int tileWidth = 16;
  int tileHeight = 16;
  Imf::LevelMode mode = Imf::MIPMAP_LEVELS;
  Imf::LevelRoundingMode rounding = Imf::ROUND_DOWN;
  int originX = 0;
  int originY = 0;
  std::vector<std::pair<std::string, Imf::PixelType>> channels = {{"R", Imf::FLOAT}};
  Imf::Compression compression = Imf::ZIP_COMPRESSION;
};

inline Imf::Header headerFor(const ExrLayout& layout) {
  Imath::Box2i window(Imath::V2i(layout.originX, layout.originY),
                      Imath::V2i(layout.originX + layout.width - 1, layout.originY + layout.height - 1));
  Imf::Header header(window, window);
  header.compression() = layout.compression;
  for (const auto& [name, type] : layout.channels) header.channels().insert(name, Imf::Channel(type));
  return header;
}

// Channel number in the file's (sorted) order, so values match what the core numbers.
inline std::vector<std::pair<std::string, Imf::PixelType>> sortedChannels(const ExrLayout& layout) {
  auto channels = layout.channels;
  std::sort(channels.begin(), channels.end());
  return channels;
}

// Fills one level (lx, ly) of any tiled output through its frame buffer and writes it.
template <class Out>
void writeLevel(Out& out, const ExrLayout& layout, const ValueFn& value, int lx, int ly, int level) {
  const Imath::Box2i window = out.dataWindowForLevel(lx, ly);
  const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
  const auto channels = sortedChannels(layout);
  std::vector<std::vector<char>> buffers(channels.size());
  Imf::FrameBuffer frameBuffer;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const Imf::PixelType type = channels[c].second;
    const std::size_t bytes = type == Imf::HALF ? 2 : 4;
    buffers[c].resize(bytes * static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float v = value(static_cast<int>(c), level, x, y);
        char* p = buffers[c].data() + (static_cast<std::size_t>(y) * w + x) * bytes;
        if (type == Imf::HALF) {
          const half hv(v);
          std::memcpy(p, &hv, 2);
        } else if (type == Imf::FLOAT) {
          std::memcpy(p, &v, 4);
        } else {
          const auto uv = static_cast<std::uint32_t>(v);
          std::memcpy(p, &uv, 4);
        }
      }
    frameBuffer.insert(channels[c].first,
                       Imf::Slice::Make(type, buffers[c].data(), window.min, w, h, bytes, bytes * w));
  }
  out.setFrameBuffer(frameBuffer);
  out.writeTiles(0, out.numXTiles(lx) - 1, 0, out.numYTiles(ly) - 1, lx, ly);
}

// A tiled file of the layout; every level written (only the first `levels` when that is
// not negative: an incomplete file), each rip-map level (lx, ly) with level number lx + ly.
inline void writeTiled(const std::string& path, const ExrLayout& layout, const ValueFn& value = defaultValue,
                       int levels = -1) {
  Imf::Header header = headerFor(layout);
  header.setTileDescription(Imf::TileDescription(layout.tileWidth, layout.tileHeight, layout.mode, layout.rounding));
  Imf::TiledOutputFile out(path.c_str(), header);
  if (layout.mode == Imf::RIPMAP_LEVELS) {
    for (int ly = 0; ly < out.numYLevels(); ++ly)
      for (int lx = 0; lx < out.numXLevels(); ++lx) writeLevel(out, layout, value, lx, ly, lx + ly);
  } else {
    const int count = levels < 0 ? out.numLevels() : std::min(levels, out.numLevels());
    for (int l = 0; l < count; ++l) writeLevel(out, layout, value, l, l, l);
  }
}

// The same picture as a scan-line file.
inline void writeScanline(const std::string& path, const ExrLayout& layout) {
  Imf::Header header = headerFor(layout);
  std::vector<float> pixels(static_cast<std::size_t>(layout.width) * layout.height, 0.5f);
  Imf::FrameBuffer frameBuffer;
  for (const auto& [name, type] : layout.channels)
    frameBuffer.insert(name, Imf::Slice::Make(Imf::FLOAT, pixels.data(), header.dataWindow(), 4, 4 * layout.width));
  Imf::OutputFile out(path.c_str(), header);
  out.setFrameBuffer(frameBuffer);
  out.writePixels(layout.height);
}

// Two tiled, mip-mapped parts in one file.
inline void writeMultiPart(const std::string& path, const ExrLayout& layout) {
  Imf::Header headers[2] = {headerFor(layout), headerFor(layout)};
  for (int i = 0; i < 2; ++i) {
    headers[i].setTileDescription(Imf::TileDescription(layout.tileWidth, layout.tileHeight, Imf::MIPMAP_LEVELS));
    headers[i].setName(i == 0 ? "first" : "second");
    headers[i].setType(Imf::TILEDIMAGE);
  }
  Imf::MultiPartOutputFile file(path.c_str(), headers, 2);
  for (int i = 0; i < 2; ++i) {
    Imf::TiledOutputPart part(file, i);
    for (int l = 0; l < part.numLevels(); ++l) writeLevel(part, layout, defaultValue, l, l, l);
  }
}

// A deep tiled, mip-mapped file with one float sample per pixel.
inline void writeDeepTiled(const std::string& path, const ExrLayout& layout) {
  Imf::Header header = headerFor(layout);
  header.compression() = Imf::ZIPS_COMPRESSION;
  header.setTileDescription(Imf::TileDescription(layout.tileWidth, layout.tileHeight, Imf::MIPMAP_LEVELS));
  header.setType(Imf::DEEPTILE);
  Imf::DeepTiledOutputFile out(path.c_str(), header);
  for (int l = 0; l < out.numLevels(); ++l) {
    const Imath::Box2i window = out.dataWindowForLevel(l);
    const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
    std::vector<unsigned> counts(static_cast<std::size_t>(w) * h, 1);
    std::vector<float> samples(counts.size(), 0.25f);
    std::vector<float*> pointers(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) pointers[i] = &samples[i];
    Imf::DeepFrameBuffer frameBuffer;
    frameBuffer.insertSampleCountSlice(
        Imf::Slice::Make(Imf::UINT, counts.data(), window.min, w, h, sizeof(unsigned), sizeof(unsigned) * w));
    for (const auto& [name, type] : layout.channels) {
      (void)type;
      char* base = reinterpret_cast<char*>(pointers.data()) -
                   (static_cast<std::ptrdiff_t>(window.min.y) * w + window.min.x) * sizeof(float*);
      frameBuffer.insert(name, Imf::DeepSlice(Imf::FLOAT, base, sizeof(float*), sizeof(float*) * w, sizeof(float)));
    }
    out.setFrameBuffer(frameBuffer);
    out.writeTiles(0, out.numXTiles(l) - 1, 0, out.numYTiles(l) - 1, l, l);
  }
}

// Cuts the file to a fraction of its size.
inline void truncateFile(const std::string& path, double fraction) {
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(size) * fraction));
}

inline void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// An image source held in memory: channels of the given types named as given, levels
// rounded down, values from a function. Reads are counted; a gate makes reads wait until
// opened; a failing tile throws.
class MemoryProvider : public ImageProvider {
 public:
  MemoryProvider(int width, int height, int tileWidth, int tileHeight, int levels,
                 std::vector<std::pair<std::string, Pixel::Type>> channels, ValueFn value = defaultValue)
      : value_(std::move(value)) {
    typeName_ = "Memory";
    width_ = width;
    height_ = height;
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    levelCount_ = levels;
    for (const auto& [name, type] : channels) {
      channels_.push_back(new NamedImageChannel(name, type, 1, 1));
      pixelFormat_ = type;
    }
    initLayers();  // into the unnamed layer every list starts with
    SetFileName("/memory/" + std::to_string(width) + "x" + std::to_string(height) + ".mem");
  }

  bool Open(std::string) override { return true; }
  int GetNumTilesX(int level) const override { return (GetLevelWidth(level) + tileWidth_ - 1) / tileWidth_; }
  int GetNumTilesY(int level) const override { return (GetLevelHeight(level) + tileHeight_ - 1) / tileHeight_; }

  bool ReadTile(SimpleImage* tile, int tileX, int tileY, int level) override {
    reads.fetch_add(1);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      waiting_ += 1;
      waitingChanged_.notify_all();
      gateChanged_.wait(lock, [&] { return gateOpen_; });
      waiting_ -= 1;
      if (failTile_ == std::tuple(tileX, tileY, level)) throw std::runtime_error("damaged tile");
      if (refuse_) return false;
    }
    const int w = GetLevelWidth(level), h = GetLevelHeight(level);
    for (int c = 0; c < tile->GetNumChannels(); ++c) {
      BaseImageChannel* store = tile->GetChannel(c)->GetStore();
      for (int y = 0; y < tileHeight_; ++y)
        for (int x = 0; x < tileWidth_; ++x) {
          const int px = tileX * tileWidth_ + x, py = tileY * tileHeight_ + y;
          if (px < w && py < h) store->WritePixel(value_(c, level, px, py), x, y);
        }
    }
    return true;
  }

  bool ReadPixmap(float* pixels, int width, int height) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (refuse_) return false;
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < GetNumChannels(); ++c) *pixels++ = value_(c, 0, x, y);
    return true;
  }

  // Reads wait while the gate is closed.
  void closeGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = false;
  }
  void openGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = true;
    gateChanged_.notify_all();
  }
  // Blocks until n reads are waiting at the gate.
  void awaitWaiting(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    waitingChanged_.wait(lock, [&] { return waiting_ >= n; });
  }
  // The same, giving up after `timeout`; whether n reads were waiting.
  template <class Duration>
  bool awaitWaitingFor(int n, Duration timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return waitingChanged_.wait_for(lock, timeout, [&] { return waiting_ >= n; });
  }
  void failTile(int tileX, int tileY, int level) {
    std::lock_guard<std::mutex> lock(mutex_);
    failTile_ = {tileX, tileY, level};
  }
  void healTiles() { failTile(-1, -1, -1); }
  void refuseReads(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = refuse;
  }

  std::atomic<int> reads{0};

 private:
  ValueFn value_;
  std::mutex mutex_;
  std::condition_variable gateChanged_;
  std::condition_variable waitingChanged_;
  bool gateOpen_ = true;
  int waiting_ = 0;
  std::tuple<int, int, int> failTile_{-1, -1, -1};
  bool refuse_ = false;
};

// An image over a memory source; `source` stays valid while the image has it.
struct MemoryImage {
  MemoryImage(int width, int height, int tile, int levels, std::vector<std::pair<std::string, Pixel::Type>> channels,
              testimg::ValueFn value = testimg::defaultValue) {
    auto provider = std::make_unique<MemoryProvider>(width, height, tile, tile, levels, std::move(channels), value);
    source = provider.get();
    image.Adopt(std::move(provider));
  }
  float texel(int level, int x, int y, int channel = 0) const {
    ChannelGroup group(std::string("c"), channel, ChannelGroup::Plain);
    float out = -1;
    image.GetLevel(level)->getTexel(&out, x, y, &group, 1);
    return out;
  }
  zantoCoreImage image;
  MemoryProvider* source = nullptr;
};

}  // namespace testimg
