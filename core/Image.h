// Image buffers: independent channels, each a typed two-dimensional store of one
// Pixel::Type, read and written per sample in any of the five sample types through the
// conversion of Pixel.h. The tile cache, the image source and the conversion pipeline
// are built on these. Reading never changes anything, so any number of threads may read
// a store that no thread writes; writing, resizing and adding channels need exclusive
// access, which the callers arrange.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/MemoryCharges.h"
#include "core/Pixel.h"
#include "framework/Nameable.h"

// Abstract store of one channel: height x width samples of one type. Callers keep
// 0 <= x < width and 0 <= y < height; no access checks them.
// Only TypedImageChannel derives from it, so a store's type names its class.
class BaseImageChannel {
 public:
  BaseImageChannel(const BaseImageChannel&) = delete;
  BaseImageChannel& operator=(const BaseImageChannel&) = delete;

  // Replaces the samples by width x height undefined ones; leaves the size fields alone.
  virtual void resize(int width, int height) = 0;
  // Converts every sample of this store's size from source, which is at least as large.
  virtual void copyFrom(BaseImageChannel& /*source*/) {}
  // Address of sample (x, y); null for a store without samples.
  virtual void* storage(int /*x*/, int /*y*/) const { return nullptr; }
  virtual ~BaseImageChannel() = default;
  // Run after raw samples were written into the store from outside.
  virtual void PostShuffle() {}

  // Sample (x, y) converted to the out-parameter's type.
  virtual void ReadPixel(unsigned char& /*v*/, int /*x*/, int /*y*/) const {}
  virtual void ReadPixel(short& /*v*/, int /*x*/, int /*y*/) const {}
  virtual void ReadPixel(int& /*v*/, int /*x*/, int /*y*/) const {}
  virtual void ReadPixel(half& /*v*/, int /*x*/, int /*y*/) const {}
  virtual void ReadPixel(float& /*v*/, int /*x*/, int /*y*/) const {}
  // The value converted to the store's type, written at (x, y).
  virtual void WritePixel(unsigned char /*v*/, int /*x*/, int /*y*/) {}
  virtual void WritePixel(short /*v*/, int /*x*/, int /*y*/) {}
  virtual void WritePixel(int /*v*/, int /*x*/, int /*y*/) {}
  virtual void WritePixel(half /*v*/, int /*x*/, int /*y*/) {}
  virtual void WritePixel(float /*v*/, int /*x*/, int /*y*/) {}

  void Resize(int width, int height) {
    resize(width, height);
    width_ = width;
    height_ = height;
  }
  void CopyFrom(BaseImageChannel& source) { copyFrom(source); }

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  Pixel::Type GetType() const { return type_; }

 protected:
  int height_;
  int width_;
  Pixel::Type type_;

 private:
  template <class T>
  friend class TypedImageChannel;
  BaseImageChannel(Pixel::Type type, int width, int height) : height_(height), width_(width), type_(type) {}
};

// Store of samples of T (unsigned char, short, int, half or float) in one row-major array
// of height x width samples; sample (x, y) is element y x row length + x.
template <class T>
class TypedImageChannel final : public BaseImageChannel {
 public:
  TypedImageChannel(int width, int height) : BaseImageChannel(Pixel::TypeOf<T>, width, height) {}

  // The new array is allocated before the old one goes, so a failed allocation leaves
  // the store as it was.
  void resize(int width, int height) override {
    const std::int64_t count = static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
    std::unique_ptr<T[]> fresh(new T[count]);
    samples_ = std::move(fresh);
    rowLength_ = static_cast<std::size_t>(width);
  }
  void copyFrom(BaseImageChannel& source) override {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) source.ReadPixel(at(x, y), x, y);
  }
  void* storage(int x, int y) const override { return &at(x, y); }
  void PostShuffle() override {}

  void ReadPixel(unsigned char& v, int x, int y) const override { v = Pixel::Convert<unsigned char>(at(x, y)); }
  void ReadPixel(short& v, int x, int y) const override { v = Pixel::Convert<short>(at(x, y)); }
  void ReadPixel(int& v, int x, int y) const override { v = Pixel::Convert<int>(at(x, y)); }
  void ReadPixel(half& v, int x, int y) const override { v = Pixel::Convert<half>(at(x, y)); }
  void ReadPixel(float& v, int x, int y) const override { v = Pixel::Convert<float>(at(x, y)); }
  void WritePixel(unsigned char v, int x, int y) override { at(x, y) = Pixel::Convert<T>(v); }
  void WritePixel(short v, int x, int y) override { at(x, y) = Pixel::Convert<T>(v); }
  void WritePixel(int v, int x, int y) override { at(x, y) = Pixel::Convert<T>(v); }
  void WritePixel(half v, int x, int y) override { at(x, y) = Pixel::Convert<T>(v); }
  void WritePixel(float v, int x, int y) override { at(x, y) = Pixel::Convert<T>(v); }

  // ReadPixel into a float, without the virtual call.
  float ReadFloat(int x, int y) const { return Pixel::Convert<float>(at(x, y)); }
  // The w x h samples from (x, y) as floats: sample (x + j, y + i) at out[(i x w + j) x
  // stride].
  void ReadFloatBlock(int x, int y, int w, int h, float* out, int stride) const {
    for (int i = 0; i < h; ++i) {
      const T* row = &at(x, y + i);
      for (int j = 0; j < w; ++j) out[(i * w + j) * stride] = Pixel::Convert<float>(row[j]);
    }
  }

  // Exchanges samples and size with another store of the same type; cannot fail.
  void swapSamples(TypedImageChannel& other) noexcept {
    std::swap(samples_, other.samples_);
    std::swap(rowLength_, other.rowLength_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
  }

 private:
  T& at(int x, int y) const {
    return samples_[static_cast<std::size_t>(y) * rowLength_ + static_cast<std::size_t>(x)];
  }

  std::size_t rowLength_ = 0;
  std::unique_ptr<T[]> samples_;
};

// Sample (x, y) read as a float (ReadPixel's conversion) with the store's class taken
// from its type instead of a virtual call: the sampler's hot path.
inline float ReadFloat(const BaseImageChannel& store, int x, int y) {
  const Pixel::Type type = store.GetType();
  if (type == Pixel::Half) return static_cast<const TypedImageChannel<half>&>(store).ReadFloat(x, y);  // most files
  switch (type) {
    case Pixel::Float: return static_cast<const TypedImageChannel<float>&>(store).ReadFloat(x, y);
    case Pixel::Int: return static_cast<const TypedImageChannel<int>&>(store).ReadFloat(x, y);
    case Pixel::Short: return static_cast<const TypedImageChannel<short>&>(store).ReadFloat(x, y);
    case Pixel::UChar: return static_cast<const TypedImageChannel<unsigned char>&>(store).ReadFloat(x, y);
    default: return 0.0f;
  }
}

// ReadFloat of a w x h block, the class found once for the whole block.
inline void ReadFloatBlock(const BaseImageChannel& store, int x, int y, int w, int h, float* out, int stride) {
  switch (store.GetType()) {
    case Pixel::Half: static_cast<const TypedImageChannel<half>&>(store).ReadFloatBlock(x, y, w, h, out, stride); return;
    case Pixel::Float: static_cast<const TypedImageChannel<float>&>(store).ReadFloatBlock(x, y, w, h, out, stride); return;
    case Pixel::Int: static_cast<const TypedImageChannel<int>&>(store).ReadFloatBlock(x, y, w, h, out, stride); return;
    case Pixel::Short: static_cast<const TypedImageChannel<short>&>(store).ReadFloatBlock(x, y, w, h, out, stride); return;
    case Pixel::UChar:
      static_cast<const TypedImageChannel<unsigned char>&>(store).ReadFloatBlock(x, y, w, h, out, stride);
      return;
    default:
      for (int i = 0; i < w * h; ++i) out[i * stride] = 0.0f;
  }
}

// A store of the given type and size, or null for None and any value outside the table.
std::unique_ptr<BaseImageChannel> MakeImageStore(Pixel::Type type, int width, int height);

// Gives every store (null entries skipped) width x height undefined samples. Either all
// stores change or, when an allocation fails, none does.
void ResizeImageStores(std::span<BaseImageChannel* const> stores, int width, int height);

// Holder of one store, owned; no store for type None.
class ImageChannel {
 public:
  ImageChannel(Pixel::Type type, int width, int height) : store_(MakeImageStore(type, width, height)) {}
  ImageChannel(const ImageChannel&) = delete;
  ImageChannel& operator=(const ImageChannel&) = delete;
  virtual ~ImageChannel() = default;

  BaseImageChannel* GetStore() const { return store_.get(); }
  // The store's type; None without a store.
  Pixel::Type GetType() const { return store_ ? store_->GetType() : Pixel::None; }

 private:
  std::unique_ptr<BaseImageChannel> store_;
};

// A channel with a name; names compare byte for byte.
class NamedImageChannel : public krv::Nameable, public ImageChannel {
 public:
  NamedImageChannel(std::string name, Pixel::Type type, int width, int height)
      : krv::Nameable(std::move(name)), ImageChannel(type, width, height) {}
};

// An ordered list of channels; whoever builds it says who owns them.
using ChannelList = std::vector<NamedImageChannel*>;

// Abstract image: a size and a number of channels.
class BaseImage {
 public:
  BaseImage() = default;
  BaseImage(int width, int height) : width_(width), height_(height) {}
  BaseImage(const BaseImage&) = delete;
  BaseImage& operator=(const BaseImage&) = delete;

  // Throws std::out_of_range for an index outside the channels.
  virtual ImageChannel* getChannel(int index) const = 0;
  virtual ~BaseImage() = default;
  virtual int GetWidth() const { return width_; }
  virtual int GetHeight() const { return height_; }
  virtual void SetDimension(int width, int height) {
    width_ = width;
    height_ = height;
  }
  virtual void Empty() {}
  virtual void Clear() {}
  // getChannel, with null instead of the range error.
  ImageChannel* GetChannel(int index) const;
  virtual int GetNumChannels() const = 0;
  virtual std::uint64_t MemoryUsed() const { return MemoryCharge::kImageBuffer; }

 protected:
  int width_ = 0;
  int height_ = 1;
};

// An image of named channels, owned, in the order they were added. Every channel's
// store has the image's size.
class Image : public BaseImage {
 public:
  Image() = default;
  Image(int width, int height) : BaseImage(width, height) {}
  ~Image() override;

  ImageChannel* getChannel(int index) const override;
  // Same size: nothing. Otherwise every store gets the new size (samples undefined);
  // when an allocation fails nothing changes.
  void SetDimension(int width, int height) override;
  // Destroys every channel.
  void Empty() override;
  // Writes 0 into every sample.
  void Clear() override;
  int GetNumChannels() const override { return static_cast<int>(channels_.size()); }

  // The channel of that name (first match), whatever its type; otherwise a new channel
  // of that name and type at the image's size, appended.
  NamedImageChannel* AddChannel(std::string name, Pixel::Type type);
  // AddChannel for every entry's name and store type, in list order.
  void CopyChannelSetup(const ChannelList& list);
  const ChannelList& GetChannelList() const { return channels_; }

 private:
  ChannelList channels_;
};
