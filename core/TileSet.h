// One resolution level of a core image: a table of tile slots filled on first touch.
// A slot is empty, being read, failed, or holds a tile. Hits take no lock and allocate
// nothing: a slot is a std::atomic<DynamicTile*> read with acquire, and a tile is
// published with release only after its samples were read, so a thread that sees the
// pointer sees the pixels. A miss claims the empty slot (compare-and-swap to "being
// read") and reads the tile without any lock, so misses of different tiles read at the
// same time; a thread missing a slot that is being read waits for that read and then
// uses its tile, so every tile is read once. A tile that cannot be read leaves its slot
// failed until the next eviction pass: its samples read as zeros. Tiles taken out of
// their slots (pass, purge) go to the image's retired list, never straight to the
// allocator: a render thread may still be reading them (zantoCoreImage.h). The level lock
// serialises the passes and purges of this level; misses and hits do not take it.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Cacheable.h"
#include "core/ChannelGroup.h"
#include "core/DynamicTile.h"
#include "core/Sampler.h"
#include "core/UVPoint.h"
#include "core/Wrap.h"
#include "framework/CriticalSection.h"

class ImageProvider;
class zantoCoreImage;

// The sampler fetches at most this many values per texel: no Integrate form reads more.
inline constexpr int kMaxGroupValues = 4;

class TileSet : public Cacheable, public krv::CriticalSection {
 public:
  // Level `level` of the image's source; the image must have a source.
  TileSet(zantoCoreImage* image, int level);
  // Level `level` of `source`, a source the image is about to take (not owned).
  TileSet(zantoCoreImage* image, ImageProvider* source, int level);
  // Frees every tile in the slots at once: only when nothing samples the level any more.
  ~TileSet() override;

  // The eviction pass: takes out the tiles not used since the previous pass (clearing
  // the used marks of the others) and every failed mark; true when no tile is left.
  // Flush() hands the tiles to the image's retired list, TakeUnused to `taken`.
  bool Flush() override;
  bool TakeUnused(std::vector<DynamicTile*>& taken);
  // Takes out every tile whatever its mark, and every failed mark; slots being read are
  // left to their readers. Purge() hands the tiles to the image's retired list.
  bool Purge() override;
  void TakeAll(std::vector<DynamicTile*>& taken);
  // 88 + the loaded tiles' usedMemory(); takes no lock.
  std::uint64_t usedMemory() const;
  // Whether a tile read into this level is under way.
  bool IsReading() const { return reading_.load(std::memory_order_acquire) != 0; }

  // out[i] = sample (x, y) of the image channel named by the group's index i, i < n,
  // for 0 <= x < level width, 0 <= y < level height. Loads the tile on a miss. A tile
  // that cannot be read is marked failed and reads zeros until the next pass; the first
  // such failure of the image in a frame throws, naming the file, level and tile. A
  // source that has nothing to read from gives zeros and caches nothing.
  void getTexel(float* out, int x, int y, const ChannelGroup* group, int n) const;

  // The sampling operations. Points given by reference are texture coordinates (but for
  // getDeltaTexel's position), by value texel positions of this level; outputs have room for the group's values (at most
  // kMaxGroupValues). Each returns the coverage.
  // Level 0 reads bicubically, the others bilinearly.
  float getBiLerpTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU, CI_Tile wrapV) const;
  // Far out along a repeated or mirrored axis (2^23 texels and beyond) the position is
  // first moved by whole periods into the level (WrapFarPosition).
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
  // The loaded tile of that slot, or null (also while it is read or failed). Not for
  // render threads during a pass.
  const DynamicTile* GetTile(int column, int row) const;
  // Whether the slot is marked failed.
  bool IsFailed(int column, int row) const;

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
  // out[i] = w10 t10[i] + w00 t00[i] + w01 t01[i] + w11 t11[i] over texels (x, y) to
  // (x + 1, y + 1), when all four lie inside the level and in one tile (so every one is
  // valid whatever the wrap modes); false, writing nothing, otherwise. The bilinear
  // read's common case, reading the samples straight from the tile.
  bool bilinearInTile(int x, int y, float w00, float w10, float w01, float w11, const ChannelGroup* group, int n,
                      float* out) const;
  // The bicubic sums of getBiCubicLocalTexel over texels (x, y) to (x + 3, y + 3), with
  // the weight of texel (x + i, y + j) at weights[4 j + i], when all sixteen lie inside
  // the level and in one tile; false, writing nothing, otherwise.
  bool bicubicInTile(int x, int y, const double* weights, const ChannelGroup* group, int n, float* out) const;
  // The position moved by whole periods on the axes where WrapFarPosition moves it.
  UVPoint farPosition(UVPoint position, CI_Tile wrapU, CI_Tile wrapV) const;
  // getBiLerpLocalTexel by the whole validity rule, for every position.
  float getBiLerpWrapped(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU, CI_Tile wrapV) const;
  // A size x size block of texels starting at (x, y) that lies inside the level and in
  // one tile: the tile (null when there is nothing to read), the block's local corner,
  // the tile's row stride and the corner's sample offset.
  struct TileBlock {
    const DynamicTile* tile;
    int localX, localY;
    std::size_t stride, offset;
  };
  // False when the block leaves the level or crosses a tile edge.
  bool blockInTile(int x, int y, int size, TileBlock& block) const;
  // The half samples of the group's four channels, when all four are halves.
  static bool fourHalfPlanes(const DynamicTile* tile, const ChannelGroup* group, const half* (&planes)[4]);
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
  // What a slot holds while its tile is being read: no tile's address.
  static DynamicTile* reading() { return reinterpret_cast<DynamicTile*>(std::uintptr_t{1}); }
  // A slot holding a tile (loaded or the failed mark), as opposed to empty or being read.
  static bool holdsTile(const DynamicTile* slot) { return reinterpret_cast<std::uintptr_t>(slot) > 1; }
  // The miss: the slot's tile once it is read (the failed mark when the read failed),
  // or null when the source had nothing to read from.
  const DynamicTile* loadTile(int column, int row, std::size_t slot) const;
  // Reads the tile into a new one; throws what the source throws.
  std::unique_ptr<DynamicTile> readTile(int column, int row) const;
  bool takeTiles(bool unusedOnly, std::vector<DynamicTile*>& taken);
  std::atomic<DynamicTile*>* slotAt(int column, int row) const;

  std::unique_ptr<std::atomic<DynamicTile*>[]> slots_;
  zantoCoreImage* image_;
  ImageProvider* source_;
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
  // The failed mark: a tile without channels, so its samples read as zeros.
  DynamicTile failed_{0, 0};
  mutable std::atomic<std::uint64_t> tileBytes_{0};  // usedMemory() of the tiles in the slots
  mutable std::atomic<int> reading_{0};             // tile reads under way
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
  if (!holdsTile(tile)) tile = loadTile(column, row, slot);
  if (tile) tile->Used(true);
  return tile;
}

inline void TileSet::findStores(const DynamicTile* tile, const ChannelGroup* group, int n,
                                const BaseImageChannel** stores) {
  for (int i = 0; i < n; ++i) stores[i] = tile ? tile->StoreAt(group->GetIndex(i)) : nullptr;
}

// Inline, so that the spot evaluation reaches the in-tile read without a call.
inline float TileSet::getBiLerpTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU,
                                     CI_Tile wrapV) const {
  const UVPoint position = point.GetTexelCoordinates(levelWidth_, levelHeight_);
  if (level_ == 0) return getBiCubicLocalTexel(position, group, out, wrapU, wrapV);
  return getBiLerpLocalTexel(position, group, out, wrapU, wrapV);
}

// Forced inline into the spot evaluation, which calls it for nearly every lookup (the
// call alone cost about 5% of a lookup there); the rest of the rule is getBiLerpWrapped.
[[gnu::always_inline]] inline float TileSet::getBiLerpLocalTexel(UVPoint position, const ChannelGroup* group,
                                                                 float* out, CI_Tile wrapU, CI_Tile wrapV) const {
  // Positions below 2^23 (nearly all) pass one test, which also makes them usable.
  const bool near = std::fabs(position.u) < kFarTexelPosition && std::fabs(position.v) < kFarTexelPosition;
  if (!near) position = farPosition(position, wrapU, wrapV);
  if (near || UsableTexelPosition(position)) {
    const int x = FloorToInt(position.u), y = FloorToInt(position.v);
    const float fx = static_cast<float>(position.u) - static_cast<float>(x);
    const float fy = static_cast<float>(position.v) - static_cast<float>(y);
    const float w00 = (1.0f - fy) * (1.0f - fx);
    const float w10 = (1.0f - fy) * fx;
    const float w01 = (1.0f - fx) * fy;
    const float w11 = fy * fx;
    if (bilinearInTile(x, y, w00, w10, w01, w11, group, std::min(group->GetNumChannels(), kMaxGroupValues), out))
      return w10 + w00 + w01 + w11;
  }
  return getBiLerpWrapped(position, group, out, wrapU, wrapV);
}

[[gnu::always_inline]] inline bool TileSet::blockInTile(int x, int y, int size, TileBlock& block) const {
  if (x < 0 || y < 0 || x > levelWidth_ - size || y > levelHeight_ - size) return false;
  int column, row;
  locate(x, y, column, row, block.localX, block.localY);
  if (block.localX + size > tileWidth_ || block.localY + size > tileHeight_) return false;
  block.tile = tileAt(column, row);
  block.stride = block.tile ? static_cast<std::size_t>(block.tile->GetWidth()) : 0;
  block.offset = static_cast<std::size_t>(block.localY) * block.stride + static_cast<std::size_t>(block.localX);
  return true;
}

[[gnu::always_inline]] inline bool TileSet::fourHalfPlanes(const DynamicTile* tile, const ChannelGroup* group,
                                                           const half* (&planes)[4]) {
  if (!tile) return false;
  bool halves = true;
  for (int i = 0; i < 4; ++i) {
    planes[i] = tile->PlaneAt(group->GetIndex(i)).halves;
    halves = halves && planes[i];
  }
  return halves;
}

inline bool TileSet::bilinearInTile(int x, int y, float w00, float w10, float w01, float w11,
                                    const ChannelGroup* group, int n, float* out) const {
  TileBlock b;
  if (!blockInTile(x, y, 2, b)) return false;
  const DynamicTile* tile = b.tile;
  const int localX = b.localX, localY = b.localY;
  const std::size_t stride = b.stride, offset = b.offset;
  const half* planes[4];
  if (n == 4 && fourHalfPlanes(tile, group, planes)) {  // mostly four channels of halves
    const float w[4] = {w00, w10, w01, w11};
    FastHalfKernels().bilerp(planes, offset, stride, w, out);
    return true;
  }
  for (int i = 0; i < n; ++i) {
    const TilePlane& plane = tile ? tile->PlaneAt(group->GetIndex(i)) : DynamicTile::NoPlane();
    float t[4] = {};  // (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
    if (plane.halves) {
      const half* p = plane.halves + offset;
      t[0] = p[0];
      t[1] = p[1];
      t[2] = p[stride];
      t[3] = p[stride + 1];
    } else if (plane.store) {
      ReadFloatBlock(*plane.store, localX, localY, 2, 2, t, 1);
    }
    out[i] = w10 * t[1] + w00 * t[0] + w01 * t[2] + w11 * t[3];
  }
  return true;
}

inline void TileSet::getTexel(float* out, int x, int y, const ChannelGroup* group, int n) const {
  int column, row, localX, localY;
  locate(x, y, column, row, localX, localY);
  const DynamicTile* tile = tileAt(column, row);
  for (int i = 0; i < n; ++i) {
    const BaseImageChannel* store = tile ? tile->StoreAt(group->GetIndex(i)) : nullptr;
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
