#include "core/TileSet.h"

#include <bit>
#include <new>
#include <stdexcept>
#include <string>

#include "core/zantoCoreImage.h"

TileSet::TileSet(zantoCoreImage* image, int level) : image_(image), level_(level) {
  const ImageProvider* source = image ? image->GetSource() : nullptr;
  if (!source) throw std::logic_error("a level table needs an image with a source");
  tilesAcross_ = source->GetNumTilesX(level);
  tilesDown_ = source->GetNumTilesY(level);
  levelWidth_ = source->GetLevelWidth(level);
  levelHeight_ = source->GetLevelHeight(level);
  tileWidth_ = source->GetTileWidth();
  tileHeight_ = source->GetTileHeight();
  if (tileWidth_ < 1 || tileHeight_ < 1 || tilesAcross_ < 0 || tilesDown_ < 0 ||
      static_cast<std::int64_t>(tilesAcross_) * tileWidth_ < levelWidth_ ||
      static_cast<std::int64_t>(tilesDown_) * tileHeight_ < levelHeight_)
    throw std::runtime_error(std::string(source->GetFileName()) + ": level " + std::to_string(level) +
                             ": tiles do not cover the level");
  const auto shiftOf = [](int size) { return std::has_single_bit(static_cast<unsigned>(size)) ? std::countr_zero(static_cast<unsigned>(size)) : -1; };
  tileShiftX_ = shiftOf(tileWidth_);
  tileShiftY_ = shiftOf(tileHeight_);
  slotCount_ = static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_);
  slots_ = std::make_unique<std::atomic<DynamicTile*>[]>(slotCount_);
  for (std::size_t i = 0; i < slotCount_; ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
}

TileSet::~TileSet() { TileSet::Purge(); }

void TileSet::releaseAll(bool unusedOnly, bool& allReleased) {
  krv::ScopedLock lock(*this);
  allReleased = true;
  for (std::size_t i = 0; i < slotCount_; ++i) {
    DynamicTile* tile = slots_[i].load(std::memory_order_relaxed);
    if (!tile) continue;
    if (unusedOnly && !tile->FlushUnused()) {
      allReleased = false;  // sampled since the previous pass: its mark is cleared now
      continue;
    }
    slots_[i].store(nullptr, std::memory_order_relaxed);
    tile->RemoveReference();
  }
}

bool TileSet::Flush() {
  bool all = true;
  releaseAll(true, all);
  return all;
}

bool TileSet::Purge() {
  bool all = true;
  releaseAll(false, all);
  return true;
}

std::uint64_t TileSet::usedMemory() const {
  krv::ScopedLock lock(*this);
  std::uint64_t bytes = 88;
  for (std::size_t i = 0; i < slotCount_; ++i)
    if (const DynamicTile* tile = slots_[i].load(std::memory_order_acquire)) bytes += tile->usedMemory();
  return bytes;
}

const DynamicTile* TileSet::GetTile(int column, int row) const {
  if (column < 0 || row < 0 || column >= tilesAcross_ || row >= tilesDown_) return nullptr;
  return slots_[static_cast<std::size_t>(row) * static_cast<std::size_t>(tilesAcross_) +
                static_cast<std::size_t>(column)]
      .load(std::memory_order_acquire);
}

DynamicTile* TileSet::loadTile(int column, int row, std::size_t slot) const {
  krv::ScopedLock lock(*this);
  if (DynamicTile* tile = slots_[slot].load(std::memory_order_acquire)) return tile;  // loaded meanwhile
  ImageProvider* source = image_->GetSource();
  if (!source) return nullptr;
  auto tile = std::make_unique<DynamicTile>(tileWidth_, tileHeight_);
  tile->CopyChannelSetup(source->GetChannelList());
  try {
    if (!source->ReadTile(tile.get(), column, row, level_)) return nullptr;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(source->GetFileName()) + ": level " + std::to_string(level_) + ", tile " +
                             std::to_string(column) + ", " + std::to_string(row) + ": " + e.what());
  }
  for (int i = 0; i < tile->GetNumChannels(); ++i)
    if (BaseImageChannel* store = tile->channelAt(i)->GetStore()) store->PostShuffle();
  tile->IndexPlanes();
  tile->AddReference();
  DynamicTile* published = tile.release();
  slots_[slot].store(published, std::memory_order_release);
  return published;
}
