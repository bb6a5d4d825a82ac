// One loaded tile of one level: the source's tile size (also at the right and bottom
// edges), one channel per image channel. Its level table holds the only reference; its
// samples are written before it is published and only read afterwards.
#pragma once
#include <cstdint>

#include "core/Cacheable.h"
#include "core/SimpleImage.h"
#include "framework/ReferenceCounted.h"

class DynamicTile final : public Cacheable, public SimpleImage, public krv::ReferenceCounted {
 public:
  DynamicTile(int width, int height) : SimpleImage(width, height) {}
  ~DynamicTile() override = default;

  bool Flush() override { return true; }
  bool Purge() override { return true; }
  // MemoryUsed() + 8.
  std::uint64_t usedMemory() const { return MemoryUsed() + 8; }
};
