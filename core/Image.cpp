/*
 * Creates the typed stores behind image channels and manages the channels an image owns.
 * MakeImageStore turns a run-time type into a TypedImageChannel, and ResizeImageStores uses it to
 * prepare new arrays before swapping them into the existing stores. Image::SetDimension passes its
 * channels' stores to that call, so after a swap channel and store pointers stay valid while
 * sample addresses do not.
 */
#include "core/Image.h"

#include <stdexcept>

namespace {

template <class T>
bool swapIfTyped(BaseImageChannel& a, BaseImageChannel& b) {
  auto* ta = dynamic_cast<TypedImageChannel<T>*>(&a);
  auto* tb = dynamic_cast<TypedImageChannel<T>*>(&b);
  if (!ta || !tb) return false;
  ta->swapSamples(*tb);
  return true;
}

// At most one branch swaps, that of the type both stores share; stores of two different types give
// false and stay untouched.
bool swapStores(BaseImageChannel& a, BaseImageChannel& b) {
  return swapIfTyped<unsigned char>(a, b) || swapIfTyped<short>(a, b) || swapIfTyped<int>(a, b) ||
         swapIfTyped<half>(a, b) || swapIfTyped<float>(a, b);
}

}  // namespace

std::unique_ptr<BaseImageChannel> MakeImageStore(Pixel::Type type, int width, int height) {
  std::unique_ptr<BaseImageChannel> store;
  switch (type) {
    case Pixel::UChar: store = std::make_unique<TypedImageChannel<unsigned char>>(width, height); break;
    case Pixel::Short: store = std::make_unique<TypedImageChannel<short>>(width, height); break;
    case Pixel::Int: store = std::make_unique<TypedImageChannel<int>>(width, height); break;
    case Pixel::Half: store = std::make_unique<TypedImageChannel<half>>(width, height); break;
    case Pixel::Float: store = std::make_unique<TypedImageChannel<float>>(width, height); break;
    default: return nullptr;
  }
  // The constructor sets only the size fields. This call allocates the samples, and without it a
  // read would go through a null array.
  store->resize(width, height);
  return store;
}

void ResizeImageStores(std::span<BaseImageChannel* const> stores, int width, int height) {
  // Every new array exists before any store gives up its old one.
  std::vector<std::unique_ptr<BaseImageChannel>> fresh;
  fresh.reserve(stores.size());
  for (BaseImageChannel* store : stores)
    fresh.push_back(store ? MakeImageStore(store->GetType(), width, height) : nullptr);
  // A swap allocates nothing and cannot fail. The old arrays move into fresh and are freed on
  // return, so until then old and new are in memory together.
  for (std::size_t i = 0; i < stores.size(); ++i) {
    if (!stores[i]) continue;
    // A store of a kind made elsewhere is resized in place.
    if (!fresh[i] || !swapStores(*stores[i], *fresh[i])) stores[i]->Resize(width, height);
  }
}

ImageChannel* BaseImage::GetChannel(int index) const {
  try {
    return getChannel(index);
  } catch (const std::out_of_range&) {
    return nullptr;
  }
}

Image::~Image() { Empty(); }

ImageChannel* Image::getChannel(int index) const {
  if (index < 0 || index >= GetNumChannels()) throw std::out_of_range("channel index " + std::to_string(index));
  return channels_[static_cast<std::size_t>(index)];
}

void Image::SetDimension(int width, int height) {
  if (width == width_ && height == height_) return;
  std::vector<BaseImageChannel*> stores;
  stores.reserve(channels_.size());
  for (NamedImageChannel* channel : channels_) stores.push_back(channel ? channel->GetStore() : nullptr);
  // This may throw, so the size fields follow it and never run ahead of the stores.
  ResizeImageStores(stores, width, height);
  width_ = width;
  height_ = height;
}

void Image::Empty() {
  for (NamedImageChannel* channel : channels_) delete channel;
  channels_.clear();
}

void Image::Clear() {
  for (NamedImageChannel* channel : channels_) {
    BaseImageChannel* store = channel ? channel->GetStore() : nullptr;
    if (!store) continue;
    // The literal 0 picks the int overload, and int 0 converts to zero in each sample type.
    for (int y = 0; y < store->GetHeight(); ++y)
      for (int x = 0; x < store->GetWidth(); ++x) store->WritePixel(0, x, y);
  }
}

NamedImageChannel* Image::AddChannel(std::string name, Pixel::Type type) {
  for (NamedImageChannel* channel : channels_)
    if (channel && channel->GetName() == name) return channel;
  channels_.reserve(channels_.size() + 1);
  auto channel = std::make_unique<NamedImageChannel>(std::move(name), type, width_, height_);
  // The unique_ptr owns the channel until the list holds it; after release() Empty() deletes it.
  channels_.push_back(channel.get());
  return channel.release();
}

void Image::CopyChannelSetup(const ChannelList& list) {
  for (const NamedImageChannel* entry : list)
    if (entry) AddChannel(entry->GetName(), entry->GetType());
}
