/*
 * Feeds a converter with float bands taken from an image in the host. The constructor checks the
 * image and prepares the reader itself as a one-row band, which gives it the width that
 * ReadNextScanlines uses. A caller then prepares a band with PrepareTarget and has it filled by
 * ReadNextScanlines, which moves nextRow on so that successive calls walk down the picture.
 */
#include "conversion/LWImageReader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

BaseImageChannel* storeNamed(const Image& image, const char* name) {
  NamedImageChannel* channel = FindChannel(image, name);
  return channel ? channel->GetStore() : nullptr;
}

}  // namespace

LWImageReader::LWImageReader(hkit::Image source) : image(std::move(source)) {
  if (!image) throw std::runtime_error("There is no LightWave image to convert");
  int width = 0;
  int height = 0;
  image.getSize(width, height);
  if (width < 1 || height < 1) {
    const char* name = image.getName();
    throw std::runtime_error(std::string("The LightWave image ") + (name ? name : "") + " has no pixels");
  }
  PrepareTarget(*this, 1);
}

void LWImageReader::PrepareTarget(Image& target, int rows) {
  target.Empty();
  int width = 0;
  int height = 0;
  image.getSize(width, height);
  fullHeight = height;
  // A band of 16 rows asked of a 10-row image gets 10.
  target.SetDimension(width, std::min(rows, fullHeight));
  if (image.isColour()) {
    target.AddChannel("R", Pixel::Float);
    target.AddChannel("G", Pixel::Float);
    target.AddChannel("B", Pixel::Float);
  } else {
    target.AddChannel("Y", Pixel::Float);
  }
  if (image.hasAlpha()) target.AddChannel("A", Pixel::Float);
}

void LWImageReader::ReadNextScanlines(Image& target) {
  BaseImageChannel* r = storeNamed(target, "R");
  BaseImageChannel* g = storeNamed(target, "G");
  BaseImageChannel* b = storeNamed(target, "B");
  BaseImageChannel* grey = storeNamed(target, "Y");
  BaseImageChannel* a = storeNamed(target, "A");
  const int h = target.GetHeight();
  // With 10 rows and nextRow at 8, a band of 4 is left untouched and nextRow stays; a band of 2
  // still fits.
  if (nextRow + h > fullHeight) return;
  const int width = GetWidth();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < width; ++x) {
      float rgb[3];
      image.getRGB(x, nextRow + y, rgb);
      if (image.isColour()) {
        if (r) r->WritePixel(rgb[0], x, y);
        if (g) g->WritePixel(rgb[1], x, y);
        if (b) b->WritePixel(rgb[2], x, y);
      } else if (grey) {
        // A grey image is read through getRGB too, and its first component serves as the grey
        // value.
        grey->WritePixel(rgb[0], x, y);
      }
      if (image.hasAlpha() && a) a->WritePixel(image.getAlpha(x, nextRow + y), x, y);
    }
  nextRow += h;
}
