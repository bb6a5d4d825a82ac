/*
 * Reads the whole image once, at construction, into one array of floats with each pixel's bands
 * side by side, and later answers pixel queries by handing those bands to the group borrowed from
 * the image.
 */
#include "core/Pixmap.h"

#include <cstdint>

#include "core/zantoCoreImage.h"

Pixmap* Pixmap::getPixmap(zantoCoreImage* image, int width, int height) { return new Pixmap(width, height, image); }

Pixmap::Pixmap(int width, int height, zantoCoreImage* image) : width_(width), height_(height) {
  ImageProvider* source = image ? image->GetSource() : nullptr;
  if (!source) return;
  bands_ = source->GetNumBands();
  const LayerList& layers = source->GetLayers(false);
  if (!layers.empty() && !layers.front().empty()) group_ = layers.front().front().get();
  const std::int64_t count = static_cast<std::int64_t>(width) * height * bands_;
  pixels_.reset(new float[count]);
  if (!source->ReadPixmap(pixels_.get(), width, height)) pixels_.reset();
}

Pixmap::~Pixmap() = default;

void Pixmap::getPixel(int x, int y, float* rgba) const {
  if (!pixels_ || !group_) return;
  // With width 4 and 3 bands, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
  const std::int64_t start = (static_cast<std::int64_t>(y) * width_ + x) * bands_;
  group_->Integrate(&rgba[0], &rgba[1], &rgba[2], &rgba[3], &pixels_[static_cast<std::size_t>(start)]);
}
