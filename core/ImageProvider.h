// The image source of one core image: size, resolution levels, tile size, channels and
// the two layer lists of channel groups, with single-tile and whole-picture reads.
// Everything but the reads is fixed once the source is open, so render threads read it
// without a lock. The provider lock is the innermost lock of the core: taken under a
// level's lock around each read of the file, it takes no other lock.
#pragma once
#include <cstdint>
#include <string>

#include "core/ChannelGroup.h"
#include "core/Image.h"
#include "framework/CriticalSection.h"
#include "framework/Nameable.h"

class SimpleImage;

class ImageProvider : public krv::Nameable, private krv::CriticalSection {
 public:
  ImageProvider() = default;
  ~ImageProvider() override;

  // Default layering for a source without layer names: all groups in the layer "".
  virtual void initLayers();
  virtual void Init() {}
  // Erases every layer of both layer lists.
  virtual void ClearChannels();
  virtual bool Open(std::string path) = 0;
  // Called at the end of every eviction pass of the image.
  virtual void Flush() {}
  virtual const ChannelList& GetChannelList() const { return channels_; }
  // true: the colour layers; false: the group layers.
  virtual const LayerList& GetLayers(bool colour) const { return colour ? colourLayers_ : groupLayers_; }
  virtual const char* GetFileName() const { return fileName_.GetName().c_str(); }
  // Fills width x height pixels of GetNumChannels() floats each, pixel (x, y) channel c
  // at (y x width + x) x channels + c.
  virtual bool ReadPixmap(float* pixels, int width, int height) = 0;
  // Fills the tile's stores (one per channel-list entry, same order and types, each at
  // least the tile size) with tile (tileX, tileY) of the level, its top-left pixel at
  // sample (0, 0). false when there is nothing to read from.
  virtual bool ReadTile(SimpleImage* tile, int tileX, int tileY, int level);
  virtual int GetWidth() const { return width_; }
  virtual int GetHeight() const { return height_; }
  virtual int GetNumBands() const { return static_cast<int>(channels_.size()); }
  virtual int GetNumChannels() const { return static_cast<int>(channels_.size()); }
  virtual int GetNumTilesX(int level) const = 0;
  virtual int GetNumTilesY(int level) const = 0;
  virtual int GetNumLevels() const { return levelCount_; }
  virtual int GetTileWidth() const { return tileWidth_; }
  virtual int GetTileHeight() const { return tileHeight_; }
  // max(1, size / 2^level), rounded down.
  virtual int GetLevelWidth(int level) const;
  virtual int GetLevelHeight(int level) const;
  virtual Pixel::Type getPixelFormat() const { return pixelFormat_; }
  // "8bit", "16bit", "16bit float", "32bit float", else "*undefined*".
  virtual const char* getPixelFormatName() const;
  // Bytes per sample as the format is shown: 1, 2, 2, 4, else 1.
  virtual int getPixelFormatDepth() const;
  // Tile width, tile height and level count; the double is ignored.
  virtual bool getMetrics(int& tileWidth, int& tileHeight, int& levels, double);

  static bool Accept(std::string path, bool);
  // Stores the full path and sets the short name to the part after the last "/" (the
  // only separator here).
  void SetFileName(std::string path);
  const char* GetTypeName() const { return typeName_; }
  std::int32_t GetCompression() const { return compression_; }

 protected:
  // Held around every setting of the file's frame buffer and read.
  const krv::CriticalSection& providerLock() const { return *this; }
  // Deletes every channel of the channel list.
  void clearChannelList();

  krv::Nameable fileName_;
  LayerList groupLayers_;
  LayerList colourLayers_;
  ChannelList channels_;  // owned
  const char* typeName_ = "";
  std::int32_t compression_ = 1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t tileWidth_ = 0;
  std::int32_t tileHeight_ = 0;
  std::int32_t levelCount_ = 0;
  Pixel::Type pixelFormat_ = Pixel::None;
};
