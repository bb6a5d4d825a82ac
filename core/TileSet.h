// One resolution level of a core image: a table of tile slots filled on first touch.
// Hits take no lock and allocate nothing: a slot is a std::atomic<DynamicTile*> read with
// acquire, and a tile is published with release only after its samples were read, so a
// thread that sees the pointer sees the pixels. Misses take the level lock and check the
// slot again, so two threads missing one tile read it once. The eviction pass, the purge
// and destruction must not overlap sampling of the same image. The level lock guards the
// loading and releasing of tiles; it is taken under the image lock and before the
// provider lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Cacheable.h"
#include "core/ChannelGroup.h"
#include "core/DynamicTile.h"
#include "core/UVPoint.h"
#include "core/Wrap.h"
#include "framework/CriticalSection.h"

class zantoCoreImage;

// The sampler fetches at most this many values per texel: no Integrate form reads more.
inline constexpr int kMaxGroupValues = 4;

class TileSet : public Cacheable, public krv::CriticalSection {
 public:
  // Level `level` of the image's source; the image must have a source.
  TileSet(zantoCoreImage* image, int level);
  ~TileSet() override;

  // The eviction pass: releases the tiles not used since the previous pass and clears
  // the used marks of the others. True when no tile is left.
  bool Flush() override;
  // Releases every tile whatever its mark.
  bool Purge() override;
  // 88 + the loaded tiles' usedMemory(), under the level lock.
  std::uint64_t usedMemory() const;

  // out[i] = sample (x, y) of the image channel named by the group's index i, i < n,
  // for 0 <= x < level width, 0 <= y < level height. Loads the tile on a miss; a tile
  // that cannot be read throws (nothing is cached) and an image without a source reads
  // zeros.
  void getTexel(float* out, int x, int y, const ChannelGroup* group, int n) const;

  // The sampling operations. Points given by reference are texture coordinates (but for
  // getDeltaTexel's position), by value texel positions of this level; outputs have room for the group's values (at most
  // kMaxGroupValues). Each returns the coverage.
  // Level 0 reads bicubically, the others bilinearly.
  float getBiLerpTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU, CI_Tile wrapV) const;
  float getBiLerpLocalTexel(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU,
                            CI_Tile wrapV) const;
  float getBiCubicLocalTexel(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU,
                             CI_Tile wrapV) const;
  // out = grey(position + offset) - grey(position - offset), bilinear, in texel units.
  float getDeltaTexel(UVPoint& position, UVPoint offset, const ChannelGroup* group, float& out, CI_Tile wrapU,
                      CI_Tile wrapV) const;
  // Grey differences a quarter texel to either side in u and in v, not divided by any
  // distance.
  float getGradient(UVPoint& point, const ChannelGroup* group, float& du, float& dv, CI_Tile wrapU,
                    CI_Tile wrapV) const;
  // The one texel under the point: 1 with its values, or zeros and 0.
  float getLocalTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU, CI_Tile wrapV) const;

  int GetLevel() const { return level_; }
  int GetLevelWidth() const { return levelWidth_; }
  int GetLevelHeight() const { return levelHeight_; }
  int GetTilesAcross() const { return tilesAcross_; }
  int GetTilesDown() const { return tilesDown_; }
  // The loaded tile of that slot, or null. Not for render threads during a pass.
  const DynamicTile* GetTile(int column, int row) const;

 private:
  // The last tile a filter read: neighbouring texels usually share it.
  struct TileCursor {
    int column = -1;
    int row = -1;
    // The stores of the group's channels in that tile; null where there is none.
    const BaseImageChannel* stores[kMaxGroupValues] = {};
  };
  // getTexel through the cursor's tile when the texel lies in it; n <= kMaxGroupValues.
  void getTexel(float* out, int x, int y, const ChannelGroup* group, int n, TileCursor& cursor) const;
  // Texels (x + j, y + i) for j < w, i < h, all inside the level, when they lie in one
  // tile: n <= kMaxGroupValues values of texel (j, i) from out[(i x w + j) x
  // kMaxGroupValues]. False, reading nothing, when they do not.
  bool readBlock(int x, int y, int w, int h, const ChannelGroup* group, int n, float* out) const;
  // Tile (column, row) and local position of texel (x, y).
  void locate(int x, int y, int& column, int& row, int& localX, int& localY) const;
  // The tile of a slot, loaded on a miss and marked used; null when there is nothing to
  // read from.
  const DynamicTile* tileAt(int column, int row) const;
  // The stores of the group's first n channels in a tile; null entries without a tile,
  // for indexes outside its channels and for channels without samples.
  static void findStores(const DynamicTile* tile, const ChannelGroup* group, int n, const BaseImageChannel** stores);
  // n values of a texel from the stores.
  static void readTexel(const BaseImageChannel* const* stores, int localX, int localY, int n, float* out) {
    for (int i = 0; i < n; ++i) out[i] = stores[i] ? ReadFloat(*stores[i], localX, localY) : 0.0f;
  }
  DynamicTile* loadTile(int column, int row, std::size_t slot) const;
  void releaseAll(bool unusedOnly, bool& allReleased);

  std::unique_ptr<std::atomic<DynamicTile*>[]> slots_;
  zantoCoreImage* image_;
  int level_;
  int tilesAcross_ = 0;
  int tilesDown_ = 0;
  std::size_t slotCount_ = 0;
  int levelWidth_ = 0;
  int levelHeight_ = 0;
  int tileWidth_ = 1;
  int tileHeight_ = 1;
  int tileShiftX_ = -1;  // log2 of a power-of-two tile width, else -1
  int tileShiftY_ = -1;
};

inline void TileSet::locate(int x, int y, int& column, int& row, int& localX, int& localY) const {
  if (tileShiftX_ >= 0) {
    column = x >> tileShiftX_;
    localX = x & (tileWidth_ - 1);
  } else {
    column = x / tileWidth_;
    localX = x - column * tileWidth_;
  }
  if (tileShiftY_ >= 0) {
    row = y >> tileShiftY_;
    localY = y & (tileHeight_ - 1);
  } else {
    row = y / tileHeight_;
    localY = y - row * tileHeight_;
  }
}

inline const DynamicTile* TileSet::tileAt(int column, int row) const {
  const std::size_t slot = static_cast<std::size_t>(row) * static_cast<std::size_t>(tilesAcross_) +
                           static_cast<std::size_t>(column);
  const DynamicTile* tile = slots_[slot].load(std::memory_order_acquire);
  if (!tile) tile = loadTile(column, row, slot);
  if (tile) tile->Used(true);
  return tile;
}

inline void TileSet::findStores(const DynamicTile* tile, const ChannelGroup* group, int n,
                                const BaseImageChannel** stores) {
  const int channels = tile ? tile->GetNumChannels() : 0;
  for (int i = 0; i < n; ++i) {
    const int index = group->GetIndex(i);
    stores[i] =
        static_cast<unsigned>(index) < static_cast<unsigned>(channels) ? tile->channelAt(index)->GetStore() : nullptr;
  }
}

inline bool TileSet::readBlock(int x, int y, int w, int h, const ChannelGroup* group, int n, float* out) const {
  int column, row, localX, localY;
  locate(x, y, column, row, localX, localY);
  if (localX + w > tileWidth_ || localY + h > tileHeight_) return false;
  const BaseImageChannel* stores[kMaxGroupValues];
  findStores(tileAt(column, row), group, n, stores);
  for (int i = 0; i < n; ++i) {
    if (stores[i]) {
      ReadFloatBlock(*stores[i], localX, localY, w, h, out + i, kMaxGroupValues);
    } else {
      for (int t = 0; t < w * h; ++t) out[t * kMaxGroupValues + i] = 0.0f;
    }
  }
  return true;
}

inline void TileSet::getTexel(float* out, int x, int y, const ChannelGroup* group, int n) const {
  int column, row, localX, localY;
  locate(x, y, column, row, localX, localY);
  const DynamicTile* tile = tileAt(column, row);
  const int channels = tile ? tile->GetNumChannels() : 0;
  for (int i = 0; i < n; ++i) {
    const int index = group->GetIndex(i);
    const BaseImageChannel* store =
        static_cast<unsigned>(index) < static_cast<unsigned>(channels) ? tile->channelAt(index)->GetStore() : nullptr;
    out[i] = store ? ReadFloat(*store, localX, localY) : 0.0f;
  }
}

inline void TileSet::getTexel(float* out, int x, int y, const ChannelGroup* group, int n, TileCursor& cursor) const {
  int column, row, localX, localY;
  locate(x, y, column, row, localX, localY);
  if (column != cursor.column || row != cursor.row) {
    findStores(tileAt(column, row), group, n, cursor.stores);
    cursor.column = column;
    cursor.row = row;
  }
  readTexel(cursor.stores, localX, localY, n, out);
}
