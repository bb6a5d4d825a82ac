// A small float picture of a whole image at a requested size, read through the source's
// reduced-picture read and shown through the image's first group; for proxy images.
#pragma once
#include <memory>

class ChannelGroup;
class zantoCoreImage;

class Pixmap {
 public:
  // A new pixmap on the heap; the caller deletes it.
  static Pixmap* getPixmap(zantoCoreImage* image, int width, int height);

  // Reads the whole image at width x height, every pixel holding all bands. An image
  // without a source, or a read that reports failure, leaves no pixels.
  Pixmap(int width, int height, zantoCoreImage* image);
  Pixmap(const Pixmap&) = delete;
  Pixmap& operator=(const Pixmap&) = delete;
  ~Pixmap();

  // r, g, b (and a for a four-channel group) of pixel (x, y), inside the pixmap;
  // nothing without pixels or without a group.
  void getPixel(int x, int y, float* rgba) const;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBands() const { return bands_; }
  const float* GetPixels() const { return pixels_.get(); }
  // The first group of the first group layer, or null.
  const ChannelGroup* GetGroup() const { return group_; }

 private:
  int width_;
  int height_;
  std::unique_ptr<float[]> pixels_;
  int bands_ = 0;
  const ChannelGroup* group_ = nullptr;  // not owned
};
