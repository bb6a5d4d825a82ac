// The preview cache embedded in every core image. Per preview size it reads the whole
// image once through the source's ReadPixmap and keeps that float picture; per (colour
// corrector, channel group) at that size it keeps an 8-bit RGB picture ready to draw, made
// again only when the corrector's change count moved since that picture was converted
// (each picture keeps the count it saw, so every one follows a shared corrector). A redraw of an unchanged preview reads
// no file and converts nothing.
//
// Interface thread only: drawing takes no lock; Init runs under the image lock. The
// eviction pass and the purge flush the cache, which releases nothing; only Init (a new
// or rebuilt source) and the image's destruction free the pictures, so no picture ever
// outlives the source it was read from.
#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "core/Cacheable.h"
#include "framework/XPanelInterface.h"

class ChannelGroup;
class ImageProvider;
class PreviewBuffer;
class SimpleColourCorrector;

// The byte picture of one (corrector, group) pair at its owner's size: width x height x 3
// bytes, red, green, blue, pixel (x, y) at (y x width + x) x 3.
class DrawBuffer {
 public:
  DrawBuffer(PreviewBuffer* owner, SimpleColourCorrector* corrector, ChannelGroup* group);
  // Every field but the bytes.
  DrawBuffer(const DrawBuffer& other);
  DrawBuffer& operator=(const DrawBuffer&) = delete;

  // Converts the owner's float pixels into bytes through the group and the corrector
  // (noting its change count); NaN samples count as 0. Without float pixels, or with a
  // group whose channels the pixels do not hold, the bytes stay as they are (black when
  // new).
  void refreshBuffer();
  // Refreshes when there are no bytes yet or the corrector changed since they were
  // converted, then draws one pixel per byte triple.
  void Draw(hkit::XPDrawArea& area);

  SimpleColourCorrector* GetCorrector() const { return corrector_; }
  ChannelGroup* GetGroup() const { return group_; }
  const unsigned char* GetBytes() const { return bytes_.get(); }

  // A value in [0, 1] as a byte: v x 255 in double precision, clamped to [0, 255],
  // truncated; NaN gives 0.
  static unsigned char ToByte(float v);

 private:
  SimpleColourCorrector* corrector_;  // not owned; part of the key
  std::unique_ptr<unsigned char[]> bytes_;
  PreviewBuffer* owner_;
  ChannelGroup* group_;  // not owned; part of the key
  int height_;
  int width_;
  std::uint64_t convertedAt_ = 0;  // the corrector's change count at the last conversion
};

// The whole image at one preview size: width x height pixels of all the source's bands
// as floats, pixel (x, y) starting at (y x width + x) x bands, read at the first draw.
class PreviewBuffer {
 public:
  PreviewBuffer(ImageProvider* source, int width, int height);
  // Width, height and source only: no pixels, no draw buffers.
  PreviewBuffer(const PreviewBuffer& other);
  PreviewBuffer& operator=(const PreviewBuffer&) = delete;

  // Reads the pixels when there are none (a failing or throwing read leaves none and
  // draws nothing; the next draw tries again), then draws through the draw buffer of
  // exactly this corrector and group, made on first use.
  void Draw(hkit::XPDrawArea& area, ChannelGroup* group, SimpleColourCorrector* corrector);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  ImageProvider* GetSource() const { return source_; }
  // Null until read.
  float* GetPixels() const { return pixels_.get(); }
  // Floats per pixel of the pixels read.
  int GetNumBands() const { return bands_; }
  const std::list<DrawBuffer>& GetDrawBuffers() const { return drawBuffers_; }

 private:
  bool readPixels();

  std::int32_t width_;
  std::int32_t height_;
  ImageProvider* source_;  // not owned
  std::unique_ptr<float[]> pixels_;
  std::int32_t bands_ = 0;
  // A list, so the entries (and the owner pointers they hold) never move.
  std::list<DrawBuffer> drawBuffers_;
};

class zantoCorePreview : public Cacheable {
 public:
  zantoCorePreview() = default;

  // Called under the image lock each time the image's source is (re)built: stores the
  // source and destroys every preview read from the one before.
  void Init(ImageProvider* source);
  // Draws the preview of the area's size (made on first use) with the group and the
  // corrector (may be null). Without a source, or for an empty area, draws nothing.
  void Draw(hkit::XPDrawArea& area, ChannelGroup* group, SimpleColourCorrector* corrector);
  // Releases nothing.
  bool Flush() override;

  ImageProvider* GetSource() const { return source_; }
  const std::list<PreviewBuffer>& GetPreviews() const { return previews_; }

 private:
  ImageProvider* source_ = nullptr;  // not owned
  // A list, so the draw buffers' owner pointers stay valid as previews are added.
  std::list<PreviewBuffer> previews_;
};
