#include "core/zantoCoreImage.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/EXRProvider.h"

zantoCoreImage::zantoCoreImage(const char* path) {
  if (path) Open(path);
}

zantoCoreImage::~zantoCoreImage() {
  Purge(true);
  levels_.clear();
  source_.reset();
}

bool zantoCoreImage::ValidFile(const char* path, bool) {
  return path && ImageProvider::Accept(path, false);
}

bool zantoCoreImage::Open(const char* path) {
  if (!path) return false;
  krv::ScopedLock lock(*this);
  if (!EXRProvider::Accept(path)) return false;
  auto source = std::make_unique<EXRProvider>(path);
  if (!source->IsOpen()) return false;  // no longer complete
  Adopt(std::move(source));
  return true;
}

void zantoCoreImage::Adopt(std::unique_ptr<ImageProvider> source) {
  krv::ScopedLock lock(*this);
  Purge(false);
  // The old source stays until the new level tables stand: when Init fails it leaves the
  // old tables, which only fit the old source, so that source comes back with them.
  std::unique_ptr<ImageProvider> previous = std::exchange(source_, std::move(source));
  try {
    Init();
  } catch (...) {
    source_ = std::move(previous);
    preview_.Init(source_.get());
    throw;
  }
}

void zantoCoreImage::Init() {
  krv::ScopedLock lock(*this);
  // The preview forgets the previous source first: it may be gone already, and a
  // failure below must not leave the preview pointing at it.
  preview_.Init(source_.get());
  // Built aside and swapped in, so a failure leaves the tables as they were.
  std::vector<std::unique_ptr<TileSet>> levels;
  int levelCount = 0;
  int channelCount = 0;
  if (source_) {
    source_->Init();
    levelCount = source_->GetNumLevels();
    channelCount = source_->GetNumChannels();
    levels.reserve(static_cast<std::size_t>(std::max(levelCount, 0)));
    for (int level = 0; level < levelCount; ++level) levels.push_back(std::make_unique<TileSet>(this, level));
  }
  levels_ = std::move(levels);
  levelCount_ = levelCount;
  channelCount_ = channelCount;
}

bool zantoCoreImage::Flush() {
  bool result = true;
  {
    krv::ScopedLock lock(*this);
    for (const auto& level : levels_)
      if (!level->Flush()) result = false;
    preview_.Flush();
  }
  if (source_) source_->Flush();
  return result;
}

bool zantoCoreImage::Purge(bool lock) {
  std::optional<krv::ScopedLock> guard;
  if (lock) guard.emplace(static_cast<const krv::CriticalSection&>(*this));
  for (const auto& level : levels_) level->Purge();
  return preview_.Flush();
}

bool zantoCoreImage::NewTime(int frame) {
  if (frame == lastFrame_) return false;
  lastFrame_ = frame;
  Flush();
  return true;
}

std::uint64_t zantoCoreImage::usedMemory() const {
  std::uint64_t bytes = 128 + 8 * static_cast<std::uint64_t>(levels_.size());
  for (const auto& level : levels_) bytes += level->usedMemory();
  return bytes;
}
