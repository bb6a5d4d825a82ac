/*
 * Caches the tiles of one resolution level in an array of atomic slots, filled on demand and
 * emptied by eviction passes. A slot goes from null to the reading marker, then to a tile, the
 * failure marker or null again. loadTile claims a slot by compare-exchange, reads through readTile
 * and publishes the result; takeTiles removes tiles under the table's lock, which loadTile does
 * not take. Flush and Purge pass the removed tiles to the image.
 */
#include "core/TileSet.h"

#include <bit>
#include <new>
#include <stdexcept>
#include <string>

#include "core/MemoryCharges.h"
#include "core/zantoCoreImage.h"

// With a null image the source is null too, so the delegated constructor throws and nothing is
// dereferenced here.
TileSet::TileSet(zantoCoreImage* image, int level) : TileSet(image, image ? image->GetSource() : nullptr, level) {}

TileSet::TileSet(zantoCoreImage* image, ImageProvider* source, int level)
    : image_(image), source_(source), level_(level) {
  if (!image || !source) throw std::logic_error("a level table needs an image with a source");
  tilesAcross_ = source->GetNumTilesX(level);
  tilesDown_ = source->GetNumTilesY(level);
  levelWidth_ = source->GetLevelWidth(level);
  levelHeight_ = source->GetLevelHeight(level);
  tileWidth_ = source->GetTileWidth();
  tileHeight_ = source->GetTileHeight();
  // The products are formed in 64 bits so that large tile counts cannot wrap. A level 100 wide
  // with tiles 64 wide needs two columns (128); one column (64) throws.
  if (tileWidth_ < 1 || tileHeight_ < 1 || tilesAcross_ < 0 || tilesDown_ < 0 ||
      static_cast<std::int64_t>(tilesAcross_) * tileWidth_ < levelWidth_ ||
      static_cast<std::int64_t>(tilesDown_) * tileHeight_ < levelHeight_)
    throw std::runtime_error(std::string(source->GetFileName()) + ": level " + std::to_string(level) +
                             ": tiles do not cover the level");
  // The exponent of a power of two, else -1: 64 gives 6, 48 gives -1.
  const auto shiftOf = [](int size) {
    return std::has_single_bit(static_cast<unsigned>(size)) ? std::countr_zero(static_cast<unsigned>(size)) : -1;
  };
  tileShiftX_ = shiftOf(tileWidth_);
  tileShiftY_ = shiftOf(tileHeight_);
  slotCount_ = static_cast<std::size_t>(tilesAcross_) * static_cast<std::size_t>(tilesDown_);
  slots_ = std::make_unique<std::atomic<DynamicTile*>[]>(slotCount_);
  for (std::size_t i = 0; i < slotCount_; ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
}

// Drops the reference loadTile added to each published tile. The failure marker is a member of the
// table, so it is skipped.
TileSet::~TileSet() {
  for (std::size_t i = 0; i < slotCount_; ++i) {
    DynamicTile* tile = slots_[i].load(std::memory_order_acquire);
    if (holdsTile(tile) && tile != &failed_) tile->RemoveReference();
  }
}

bool TileSet::takeTiles(bool unusedOnly, std::vector<DynamicTile*>& taken) {
  krv::ScopedLock lock(*this);
  bool allTaken = true;
  for (std::size_t i = 0; i < slotCount_; ++i) {
    DynamicTile* tile = slots_[i].load(std::memory_order_acquire);
    if (!holdsTile(tile)) continue;  // empty, or a reader owns it until it publishes
    if (tile == &failed_) {          // the next frame tries the read again
      slots_[i].store(nullptr, std::memory_order_release);
      continue;
    }
    if (unusedOnly && !tile->FlushUnused()) {
      allTaken = false;  // sampled since the previous pass: its mark is cleared now
      continue;
    }
    taken.push_back(tile);  // before the slot lets go of it: a failed push_back keeps it
    slots_[i].store(nullptr, std::memory_order_release);
    // Balances the fetch_add in loadTile, which holds only while a published tile keeps reporting
    // the same usedMemory.
    tileBytes_.fetch_sub(tile->usedMemory(), std::memory_order_relaxed);
  }
  return allTaken;
}

bool TileSet::TakeUnused(std::vector<DynamicTile*>& taken) { return takeTiles(true, taken); }

void TileSet::TakeAll(std::vector<DynamicTile*>& taken) { takeTiles(false, taken); }

bool TileSet::Flush() {
  std::vector<DynamicTile*> taken;
  const bool all = TakeUnused(taken);
  // The references go to the image instead of being dropped here, because GetTile and loadTile
  // hand out bare pointers that a thread may still be using.
  image_->Retire(std::move(taken));
  return all;
}

bool TileSet::Purge() {
  std::vector<DynamicTile*> taken;
  TakeAll(taken);
  image_->Retire(std::move(taken));
  return true;
}

std::uint64_t TileSet::usedMemory() const {
  return MemoryCharge::kLevelTable + tileBytes_.load(std::memory_order_relaxed);
}

std::atomic<DynamicTile*>* TileSet::slotAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= tilesAcross_ || row >= tilesDown_) return nullptr;
  // Slots run row by row: with 5 tiles across, column 3 of row 2 is slot 13.
  return &slots_[static_cast<std::size_t>(row) * static_cast<std::size_t>(tilesAcross_) +
                 static_cast<std::size_t>(column)];
}

const DynamicTile* TileSet::GetTile(int column, int row) const {
  const std::atomic<DynamicTile*>* slot = slotAt(column, row);
  const DynamicTile* tile = slot ? slot->load(std::memory_order_acquire) : nullptr;
  return holdsTile(tile) && tile != &failed_ ? tile : nullptr;
}

bool TileSet::IsFailed(int column, int row) const {
  const std::atomic<DynamicTile*>* slot = slotAt(column, row);
  return slot && slot->load(std::memory_order_acquire) == &failed_;
}

std::unique_ptr<DynamicTile> TileSet::readTile(int column, int row) const {
  // A level smaller than a tile needs no more than the level: a file may declare tiles of
  // thousands of pixels around a picture of one.
  auto tile = std::make_unique<DynamicTile>(std::min(tileWidth_, levelWidth_), std::min(tileHeight_, levelHeight_));
  tile->CopyChannelSetup(source_->GetChannelList());
  if (!source_->ReadTile(tile.get(), column, row, level_)) return nullptr;
  for (int i = 0; i < tile->GetNumChannels(); ++i)
    if (BaseImageChannel* store = tile->channelAt(i)->GetStore()) store->PostShuffle();
  tile->IndexPlanes();
  return tile;
}

const DynamicTile* TileSet::loadTile(int column, int row, std::size_t slot) const {
  std::atomic<DynamicTile*>& cell = slots_[slot];
  // Counted before the slot is claimed, so a retired level is not freed under a read.
  reading_.fetch_add(1, std::memory_order_acq_rel);
  struct Done {
    std::atomic<int>& count;
    ~Done() { count.fetch_sub(1, std::memory_order_acq_rel); }
  } done{reading_};
  // A failed exchange, which may be spurious, reloads seen and goes round again. A waiter that
  // wakes to null, after a read without a result, tries to claim the slot itself.
  for (DynamicTile* seen = cell.load(std::memory_order_acquire);;) {
    if (holdsTile(seen)) return seen;  // read meanwhile (or failed)
    if (seen == reading()) {           // another thread reads it: wait for its result
      cell.wait(seen, std::memory_order_acquire);
      seen = cell.load(std::memory_order_acquire);
      continue;
    }
    if (cell.compare_exchange_weak(seen, reading(), std::memory_order_acq_rel, std::memory_order_acquire)) break;
  }
  // This thread owns the slot until it stores the result and wakes the waiters.
  const auto settle = [&cell](DynamicTile* result) {
    // Each way out after the claim has to pass through here: a slot left on the reading marker
    // would block its waiters for good.
    cell.store(result, std::memory_order_release);
    cell.notify_all();
  };
  std::unique_ptr<DynamicTile> tile;
  try {
    tile = readTile(column, row);
  } catch (const std::bad_alloc&) {
    settle(nullptr);  // not the file's fault: the next sample tries again
    throw;
  } catch (const std::exception& e) {
    DynamicTile* failed = const_cast<DynamicTile*>(&failed_);
    // Settled before the throw, so waiters wake to the marker. It keeps later samples from
    // repeating the read until takeTiles clears the slot; when the report is not claimed, the
    // caller gets the marker itself.
    settle(failed);
    if (image_->claimFailureReport())
      throw std::runtime_error(std::string(source_->GetFileName()) + ": level " + std::to_string(level_) +
                               ", tile " + std::to_string(column) + ", " + std::to_string(row) + ": " + e.what());
    return failed;
  } catch (...) {
    settle(nullptr);
    throw;
  }
  if (!tile) {
    settle(nullptr);
    return nullptr;
  }
  // The reference and the byte count come before publishing, since takeTiles may remove the tile
  // and subtract its bytes as soon as the slot shows it.
  tile->AddReference();
  tileBytes_.fetch_add(tile->usedMemory(), std::memory_order_relaxed);
  DynamicTile* published = tile.release();
  settle(published);
  return published;
}
