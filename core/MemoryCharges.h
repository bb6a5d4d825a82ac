// The byte figures the core charges for its objects in usedMemory(): what the free-memory
// commands report as released and what the benchmark checks the cache against. They are
// fixed charges, not what the allocator spends.
#pragma once
#include <cstdint>

namespace MemoryCharge {

inline constexpr std::uint64_t kImage = 128;       // a core image
inline constexpr std::uint64_t kLevelSlot = 8;     // each level table, in its image
inline constexpr std::uint64_t kLevelTable = 88;   // a level table itself
inline constexpr std::uint64_t kTile = 8;          // a tile, beyond its image buffer
inline constexpr std::uint64_t kImageBuffer = 8;   // an image buffer without its channels
inline constexpr std::uint64_t kChannel = 16;      // a channel with samples, beyond the samples
inline constexpr std::uint64_t kEmptyChannel = 8;  // a channel without samples

// An open image with `levels` level tables and no tile.
constexpr std::uint64_t FixedImage(int levels) {
  return kImage + static_cast<std::uint64_t>(levels) * (kLevelSlot + kLevelTable);
}

// One tile of width x height samples in each of `channels` channels of `sampleBytes` bytes.
constexpr std::uint64_t Tile(int width, int height, int channels, int sampleBytes) {
  return kTile + kImageBuffer +
         static_cast<std::uint64_t>(channels) *
             (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                  static_cast<std::uint64_t>(sampleBytes) +
              kChannel);
}

static_assert(FixedImage(13) == 1376);
static_assert(Tile(64, 64, 4, 2) == 32848);

}  // namespace MemoryCharge
