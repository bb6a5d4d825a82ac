/*
 * Owns an open image's source, level tables and tiles, and lets them be replaced or emptied while
 * other threads may still be reading them. A replacement is built completely, then swapped in
 * through the atomic levels_ pointer; the former Levels goes to retired_ with a time stamp. Tiles
 * taken out by Flush, Purge or Retire follow the same route through retireAndReclaim. No timer
 * frees them: a batch waits until a later retireAndReclaim call finds its grace over, or until the
 * destructor. The image lock guards retired_ and the swaps.
 */
#include "core/zantoCoreImage.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/EXRProvider.h"
#include "core/MemoryCharges.h"
#include "platform/System.h"

// Keeps a retired Levels alive beyond its grace while a table is still reading, since the tables
// work from the source that this Levels holds.
bool zantoCoreImage::Levels::reading() const {
  return std::any_of(tables.begin(), tables.end(), [](const auto& table) { return table->IsReading(); });
}

// Takes each table's fixed charge off again, leaving the tiles alone. usedMemory must include that
// charge, or the unsigned subtraction would wrap.
std::uint64_t zantoCoreImage::Levels::tileBytes() const {
  std::uint64_t bytes = 0;
  for (const auto& table : tables) bytes += table->usedMemory() - MemoryCharge::kLevelTable;
  return bytes;
}

// Counts the grid places that hold a tile; an empty one is null and adds 0.
std::size_t zantoCoreImage::Levels::tileCount() const {
  std::size_t count = 0;
  for (const auto& table : tables)
    for (int row = 0; row < table->GetTilesDown(); ++row)
      for (int column = 0; column < table->GetTilesAcross(); ++column) count += table->GetTile(column, row) != nullptr;
  return count;
}

// An empty Levels is installed first, so the image has a valid state even with a null path, which
// leaves it without a source.
zantoCoreImage::zantoCoreImage(const char* path) : levels_(new Levels) {
  if (!path) return;
  try {
    Open(path);
  } catch (...) {
    delete levels_.load(std::memory_order_relaxed);  // no destructor runs for a refused construction
    throw;
  }
}

// Frees everything at once without waiting for the grace, so no thread may still be sampling the
// image. The preview lets go of the source before the Levels that holds it is destroyed, and
// memory is trimmed only after the lock is released.
zantoCoreImage::~zantoCoreImage() {
  std::uint64_t freed = 0;
  {
    krv::ScopedLock lock(*this);
    preview_.Init(nullptr);
    for (Retired& batch : retired_) freed += free(batch, false);
    retired_.clear();
    Retired last;
    last.levels.reset(levels_.exchange(nullptr, std::memory_order_acq_rel));
    freed += free(last, false);
  }
  if (freed >= kTrimAfterBytes) platform::trimMemory();
}

bool zantoCoreImage::ValidFile(const char* path, bool) {
  return path && ImageProvider::Accept(path, false);
}

// Each false return comes before Adopt, so a file that cannot be used leaves the present one in
// place.
bool zantoCoreImage::Open(const char* path) {
  if (!path) return false;
  // The file is opened without the image lock: sampling and usedMemory go on meanwhile.
  if (!EXRProvider::Accept(path)) return false;
  auto source = std::make_unique<EXRProvider>(path);
  if (!source->IsOpen()) return false;  // no longer complete
  Adopt(std::move(source));
  return true;
}

// Makes a complete set without touching the current one. The tables get a plain pointer to the
// source, which stays valid because the same Levels shares ownership of it. A null source gives a
// set without tables.
std::unique_ptr<zantoCoreImage::Levels> zantoCoreImage::build(std::shared_ptr<ImageProvider> source) {
  auto levels = std::make_unique<Levels>();
  if (source) {
    source->Init();
    levels->levelCount = source->GetNumLevels();
    levels->channelCount = source->GetNumChannels();
    // A negative level count cast to size_t would become a huge request, hence the floor of 0.
    levels->tables.reserve(static_cast<std::size_t>(std::max(levels->levelCount, 0)));
    for (int level = 0; level < levels->levelCount; ++level)
      levels->tables.push_back(std::make_unique<TileSet>(this, source.get(), level));
  }
  levels->source = std::move(source);
  return levels;
}

// The caller holds the image lock. Ownership of the new set passes to levels_, and the former set
// goes to the retired list.
void zantoCoreImage::swapIn(std::unique_ptr<Levels> levels) {
  // The preview forgets the former source first: it is retired below.
  preview_.Init(levels->source.get());
  Retired batch;
  batch.levels.reset(levels_.exchange(levels.release(), std::memory_order_acq_rel));
  retireAndReclaim(std::move(batch));
}

void zantoCoreImage::Adopt(std::unique_ptr<ImageProvider> source) {
  std::shared_ptr<ImageProvider> shared(std::move(source));
  krv::ScopedLock lock(*this);
  swapIn(build(std::move(shared)));
}

// Starts again with fresh, empty tables on the same source. Old and new Levels share that source,
// so freeing the old set later does not destroy it.
void zantoCoreImage::Init() {
  krv::ScopedLock lock(*this);
  swapIn(build(current().source));
}

// The tiles must already be out of their tables: their references pass to the batch, and free
// drops one per tile.
void zantoCoreImage::Retire(std::vector<DynamicTile*> tiles) {
  krv::ScopedLock lock(*this);
  Retired batch;
  batch.tiles = std::move(tiles);
  retireAndReclaim(std::move(batch));
}

std::uint64_t zantoCoreImage::free(Retired& batch, bool afterGrace) {
  std::uint64_t bytes = 0;
  // Added up first, because the tiles may be gone once their references are dropped.
  for (DynamicTile* tile : batch.tiles) bytes += tile->usedMemory();
  if (batch.levels) bytes += batch.levels->tileBytes();
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer orders accesses by synchronisation, never by time: it would take a
  // free one grace after a render thread's last read for a race. Its builds keep what
  // the grace releases (the other builds free it, and AddressSanitizer watches them).
  if (afterGrace) {
    batch.tiles.clear();
    (void)batch.levels.release();
    return bytes;
  }
#else
  (void)afterGrace;
#endif
  for (DynamicTile* tile : batch.tiles) tile->RemoveReference();
  batch.tiles.clear();
  batch.levels.reset();
  return bytes;
}

// Needs the image lock. Older batches are freed before the new one is added, so a batch is never
// freed by the call that retires it, and the returned bytes count older batches only.
std::uint64_t zantoCoreImage::retireAndReclaim(Retired batch) {
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t freed = 0;
  std::erase_if(retired_, [&](Retired& old) {
    if (now - old.when < kRetiredGrace || (old.levels && old.levels->reading())) return false;
    freed += free(old, true);
    return true;
  });
  if (!batch.tiles.empty() || batch.levels) {
    batch.when = now;
    try {
      retired_.push_back(std::move(batch));
    } catch (...) {
      // No memory to remember them by: never freeing them is safer than freeing them
      // under a reader (the tiles' pointers go with the batch, the tiles stay).
      (void)batch.levels.release();
    }
  }
  return freed;
}

bool zantoCoreImage::Flush() {
  bool result = true;
  std::uint64_t freed = 0;
  // A second owner, because source->Flush runs after the lock is released, when another thread may
  // already have replaced and retired the Levels.
  std::shared_ptr<ImageProvider> source;
  {
    krv::ScopedLock lock(*this);
    const Levels& levels = current();
    source = levels.source;
    Retired batch;
    // A table that reports false does not stop the others; it only makes the result false.
    for (const auto& table : levels.tables)
      if (!table->TakeUnused(batch.tiles)) result = false;
    preview_.Flush();
    failureReported_.store(false, std::memory_order_release);
    freed = retireAndReclaim(std::move(batch));
  }
  if (freed >= kTrimAfterBytes) platform::trimMemory();
  if (source) source->Flush();
  return result;
}

// Pass false only when the caller already holds the image lock. The result is that of the
// preview's flush.
bool zantoCoreImage::Purge(bool lock) {
  std::uint64_t freed = 0;
  bool result;
  {
    std::optional<krv::ScopedLock> guard;
    if (lock) guard.emplace(static_cast<const krv::CriticalSection&>(*this));
    Retired batch;
    for (const auto& table : current().tables) table->TakeAll(batch.tiles);
    result = preview_.Flush();
    freed = retireAndReclaim(std::move(batch));
  }
  // Skipped for a caller that holds the lock itself, so trimming does not run under it.
  if (lock && freed > 0) platform::trimMemory();
  return result;
}

// Repeated calls for one frame flush once. The result says only whether the frame was new, not how
// the flush went.
bool zantoCoreImage::NewTime(int frame) {
  if (frame == lastFrame_) return false;
  lastFrame_ = frame;
  Flush();
  return true;
}

// Covers the current set only; what waits in retired_ is reported by RetiredBytes. Unlike
// tileBytes, it keeps each table's fixed charge.
std::uint64_t zantoCoreImage::usedMemory() const {
  krv::ScopedLock lock(*this);
  const Levels& levels = current();
  std::uint64_t bytes = MemoryCharge::FixedImage(0) + MemoryCharge::kLevelSlot * levels.tables.size();
  for (const auto& table : levels.tables) bytes += table->usedMemory();
  return bytes;
}

std::size_t zantoCoreImage::RetiredTiles() const {
  krv::ScopedLock lock(*this);
  std::size_t count = 0;
  // A batch holds loose tiles or a whole former Levels, so both are counted.
  for (const Retired& batch : retired_) count += batch.tiles.size() + (batch.levels ? batch.levels->tileCount() : 0);
  return count;
}

std::uint64_t zantoCoreImage::RetiredBytes() const {
  krv::ScopedLock lock(*this);
  std::uint64_t bytes = 0;
  for (const Retired& batch : retired_) {
    for (const DynamicTile* tile : batch.tiles) bytes += tile->usedMemory();
    if (batch.levels) bytes += batch.levels->tileBytes();
  }
  return bytes;
}
