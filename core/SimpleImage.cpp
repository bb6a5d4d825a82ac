/*
 * Owns the channel objects through raw pointers and works on the pixel stores behind them.
 * CopyChannelSetup adds channels at the current size, SetDimension resizes their stores together,
 * and Empty deletes them. A channel may have no store, so Clear and MemoryUsed test for null
 * first.
 */
#include "core/SimpleImage.h"

#include <memory>

#include "core/MemoryCharges.h"

SimpleImage::~SimpleImage() { Empty(); }

void SimpleImage::SetDimension(int width, int height) {
  if (width == width_ && height == height_) return;
  std::vector<BaseImageChannel*> stores;
  stores.reserve(channels_.size());
  for (ImageChannel* channel : channels_) stores.push_back(channel->GetStore());
  // The new size is recorded only after this returns, so an exception leaves width_ and height_ at
  // the old values.
  ResizeImageStores(stores, width, height);
  width_ = width;
  height_ = height;
}

void SimpleImage::Empty() {
  for (ImageChannel* channel : channels_) delete channel;
  channels_.clear();
}

void SimpleImage::Clear() {
  for (ImageChannel* channel : channels_) {
    BaseImageChannel* store = channel->GetStore();
    if (!store) continue;
    for (int y = 0; y < store->GetHeight(); ++y)
      for (int x = 0; x < store->GetWidth(); ++x) store->WritePixel(0, x, y);
  }
}

std::uint64_t SimpleImage::MemoryUsed() const {
  std::uint64_t bytes = MemoryCharge::kImageBuffer;
  for (const ImageChannel* channel : channels_) {
    const BaseImageChannel* store = channel->GetStore();
    if (!store) {
      bytes += MemoryCharge::kEmptyChannel;
      continue;
    }
    std::uint64_t sampleBytes = 1;
    switch (store->GetType()) {
      case Pixel::Short:
      case Pixel::Half: sampleBytes = 2; break;
      case Pixel::Int:
      case Pixel::Float: sampleBytes = 4; break;
      default: break;
    }
    // Widened before multiplying so a large image cannot overflow int; a 64 x 64 half channel adds
    // 4096 x 2 + 16 = 8208.
    bytes += static_cast<std::uint64_t>(store->GetWidth()) * static_cast<std::uint64_t>(store->GetHeight()) *
                 sampleBytes + MemoryCharge::kChannel;
  }
  return bytes;
}

void SimpleImage::CopyChannelSetup(const ChannelList& list) {
  // Reserving here keeps push_back from reallocating, so it cannot throw after release() has given
  // up ownership.
  channels_.reserve(channels_.size() + list.size());
  for (const NamedImageChannel* entry : list)
    channels_.push_back(std::make_unique<ImageChannel>(entry ? entry->GetType() : Pixel::None, width_, height_).release());
}
