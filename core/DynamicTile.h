// One loaded tile of one level: the source's tile size (also at the right and bottom
// edges), or the level's size where the level is smaller, one channel per image channel. Its level table holds the only reference; its
// samples are written before it is published and only read afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Cacheable.h"
#include "core/MemoryCharges.h"
#include "core/SimpleImage.h"
#include "framework/ReferenceCounted.h"

// Where the samples of one channel of a tile are, for the sampler's reads: its store
// (null for a channel without samples) and, for a store of halves, the samples
// themselves, row by row, the tile's width a row.
struct TilePlane {
  const BaseImageChannel* store = nullptr;
  const half* halves = nullptr;
};

class DynamicTile final : public Cacheable, public SimpleImage, public krv::ReferenceCounted {
 public:
  DynamicTile(int width, int height) : SimpleImage(width, height) {}
  ~DynamicTile() override = default;

  bool Flush() override { return true; }
  bool Purge() override { return true; }
  // MemoryUsed() + 8.
  std::uint64_t usedMemory() const { return MemoryUsed() + MemoryCharge::kTile; }

  // Records the plane of every channel, so that a read reaches the samples in one step
  // instead of through the channel list. Called once the samples are read, before the
  // tile is published; the channels do not change afterwards.
  void IndexPlanes() {
    planeCount_ = GetNumChannels();
    planes_ = std::make_unique<TilePlane[]>(static_cast<std::size_t>(planeCount_));
    for (int i = 0; i < planeCount_; ++i) {
      TilePlane& plane = planes_[static_cast<std::size_t>(i)];
      plane.store = channelAt(i)->GetStore();
      if (plane.store && plane.store->GetType() == Pixel::Half && plane.store->GetWidth() == GetWidth())
        plane.halves = static_cast<const half*>(plane.store->storage(0, 0));
    }
  }
  // The plane of channel `index`; one without store for an index outside the channels
  // and before IndexPlanes.
  const TilePlane& PlaneAt(int index) const {
    return static_cast<unsigned>(index) < static_cast<unsigned>(planeCount_) ? planes_[static_cast<std::size_t>(index)]
                                                                            : kNoPlane;
  }
  // A plane without store.
  static const TilePlane& NoPlane() { return kNoPlane; }
  // The store of channel `index`; null where PlaneAt has none.
  const BaseImageChannel* StoreAt(int index) const { return PlaneAt(index).store; }

 private:
  std::unique_ptr<TilePlane[]> planes_;
  int planeCount_ = 0;
  static constexpr TilePlane kNoPlane{};
};
