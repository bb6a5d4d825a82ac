/*
 * Turns a source image into panel pixels in two cached stages. A draw first picks the float
 * picture of the area's size, which holds all bands and is read once from the source, and then the
 * byte picture for the corrector and group, which is converted from those floats and painted. Byte
 * pictures point back at the float picture they belong to, so both lists build their entries in
 * place. Init has to supply a source first: until then a draw returns without effect.
 */
#include "core/zantoCorePreview.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "core/ChannelGroup.h"
#include "core/ImageProvider.h"
#include "core/SimpleColourCorrector.h"

namespace {

// Negative sizes count as 0, and the product is taken in std::size_t, where int would overflow:
// 50000 x 50000 gives 2,500,000,000.
std::size_t pixelCount(int width, int height) {
  return static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
}

// Whether every channel the group names is among the bands of a pixel.
bool groupFits(const ChannelGroup& group, int bands) {
  // An empty group has to be refused here, since the loop below would let it through untested.
  if (group.GetNumChannels() < 1) return false;
  // With four bands index 3 fits, while index 4 would read the next pixel's first band, or past
  // the buffer at the last pixel.
  for (int k = 0; k < group.GetNumChannels(); ++k)
    if (group.GetIndex(k) < 0 || group.GetIndex(k) >= bands) return false;
  return true;
}

float notNaN(float v) { return std::isnan(v) ? 0.0f : v; }

}  // namespace

// ---- DrawBuffer ----

DrawBuffer::DrawBuffer(PreviewBuffer* owner, SimpleColourCorrector* corrector, ChannelGroup* group)
    : corrector_(corrector),
      owner_(owner),
      group_(group),
      height_(owner ? owner->GetHeight() : 0),
      width_(owner ? owner->GetWidth() : 0) {}

// The copy starts without bytes, so its first Draw converts again; it still reads the same owner,
// which must outlive it.
DrawBuffer::DrawBuffer(const DrawBuffer& other)
    : corrector_(other.corrector_),
      owner_(other.owner_),
      group_(other.group_),
      height_(other.height_),
      width_(other.width_) {}

unsigned char DrawBuffer::ToByte(float v) {
  // 0.5 gives 127.5 and so 127; 255 needs a value of at least 1. The range tests come before the
  // cast because converting a double that does not fit an unsigned char is undefined.
  const double d = static_cast<double>(v) * 255.0;
  if (!(d > 0.0)) return 0;  // below 0, and NaN
  if (d >= 255.0) return 255;
  return static_cast<unsigned char>(d);
}

void DrawBuffer::refreshBuffer() {
  // Noted first: a change while converting shows at the next draw.
  if (corrector_) convertedAt_ = corrector_->ChangeCount();
  const std::size_t count = pixelCount(width_, height_);
  // Allocated, and zeroed, before the checks below can return, because Draw indexes the bytes
  // after a refresh whether or not it converted anything.
  if (!bytes_) bytes_ = std::make_unique<unsigned char[]>(count * 3);
  float* pixels = owner_ ? owner_->GetPixels() : nullptr;
  if (!pixels || !group_) return;
  const int bands = owner_->GetNumBands();
  if (!groupFits(*group_, bands)) return;

  // Where the group's red, green and blue lie inside one pixel of all bands.
  float *r = nullptr, *g = nullptr, *b = nullptr;
  // Asked once, for the first pixel: all pixels share one band layout, so the pointer differences
  // serve the whole picture. If r comes back as pixels + 2, the red of pixel i is read at i x
  // bands + 2.
  group_->Integrate(&r, &g, &b, pixels);
  const std::ptrdiff_t offR = r - pixels, offG = g - pixels, offB = b - pixels;
  const std::size_t step = static_cast<std::size_t>(bands);
  const ChannelGroup::groupType type = group_->GetType();

  unsigned char* out = bytes_.get();
  const float* pixel = pixels;
  for (std::size_t i = 0; i < count; ++i, pixel += step, out += 3) {
    // A NaN in the file counts as 0, for the grey and the correction as for the byte.
    float vr = notNaN(pixel[offR]), vg = notNaN(pixel[offG]), vb = notNaN(pixel[offB]);
    // These two types reduce the pixel to one grey before the correction, so the corrector sees
    // the grey itself.
    if (type == ChannelGroup::Average || type == ChannelGroup::Luminance) {
      float grey = type == ChannelGroup::Average ? ChannelGroup::GreyAverage(vr, vg, vb)
                                                 : ChannelGroup::GreyLuminance(vr, vg, vb);
      if (corrector_) grey = corrector_->CorrectValue(grey);
      out[0] = out[1] = out[2] = ToByte(grey);
    } else {
      // Works on local copies, so the float pixels stay uncorrected for the other draw buffers
      // that share them.
      if (corrector_) corrector_->CorrectColour(vr, vg, vb);
      out[0] = ToByte(vr);
      out[1] = ToByte(vg);
      out[2] = ToByte(vb);
    }
  }
}

void DrawBuffer::Draw(hkit::XPDrawArea& area) {
  if (!bytes_) refreshBuffer();
  if (corrector_ && corrector_->ChangeCount() != convertedAt_) refreshBuffer();
  // The area has this buffer's size, as the preview was chosen by it.
  const int width = std::min(area.width, width_), height = std::min(area.height, height_);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The row stride is width_, not the clipped width, so a narrower area still reads the right
      // rows. At width 100, pixel (5, 2) starts at byte (2 x 100 + 5) x 3 = 615.
      const unsigned char* p = bytes_.get() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                               static_cast<std::size_t>(x)) * 3;
      area.drawRGBPixel(p[0], p[1], p[2], x, y);
    }
}

// ---- PreviewBuffer ----

PreviewBuffer::PreviewBuffer(ImageProvider* source, int width, int height)
    : width_(width), height_(height), source_(source) {}

// Copied draw buffers would still name the original as their owner, so none are taken over.
PreviewBuffer::PreviewBuffer(const PreviewBuffer& other)
    : width_(other.width_), height_(other.height_), source_(other.source_) {}

bool PreviewBuffer::readPixels() {
  // A damaged or vanished file shows nothing rather than throwing into the panel's draw
  // callback; the next draw tries again.
  try {
    const int bands = source_->GetNumBands();
    const std::size_t count = pixelCount(width_, height_) * static_cast<std::size_t>(std::max(bands, 0));
    if (count == 0) return false;
    // Read into a local buffer and stored only on success, together with its band count, so
    // pixels_ and bands_ always belong to the same read.
    auto pixels = std::make_unique<float[]>(count);
    if (!source_->ReadPixmap(pixels.get(), width_, height_)) return false;
    pixels_ = std::move(pixels);
    bands_ = bands;
    return true;
  } catch (...) {
    return false;
  }
}

void PreviewBuffer::Draw(hkit::XPDrawArea& area, ChannelGroup* group, SimpleColourCorrector* corrector) {
  if (!source_) return;
  // Stops before a draw buffer is made. One made without pixels would keep its black bytes after a
  // later successful read, as only a corrector change converts again.
  if (!pixels_ && !readPixels()) return;
  // Corrector and group are compared by address: two correctors with equal settings get a picture
  // each, and null is a key of its own.
  auto it = std::find_if(drawBuffers_.begin(), drawBuffers_.end(), [&](const DrawBuffer& d) {
    return d.GetCorrector() == corrector && d.GetGroup() == group;
  });
  if (it == drawBuffers_.end()) it = drawBuffers_.emplace(drawBuffers_.end(), this, corrector, group);
  it->Draw(area);
}

// ---- zantoCorePreview ----

void zantoCorePreview::Init(ImageProvider* source) {
  source_ = source;
  // Previews are found by size alone, so one left from the former source would be drawn for the
  // new one.
  previews_.clear();
}

void zantoCorePreview::Draw(hkit::XPDrawArea& area, ChannelGroup* group, SimpleColourCorrector* corrector) {
  if (!source_ || area.width <= 0 || area.height <= 0) return;
  auto it = std::find_if(previews_.begin(), previews_.end(), [&](const PreviewBuffer& p) {
    return p.GetWidth() == area.width && p.GetHeight() == area.height;
  });
  if (it == previews_.end()) it = previews_.emplace(previews_.end(), source_, area.width, area.height);
  it->Draw(area, group, corrector);
}

bool zantoCorePreview::Flush() { return true; }
