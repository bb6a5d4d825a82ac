// A conversion source: hands one picture to the writer in bands of whole rows, top row
// first, so that the picture is never held whole. The reader is itself an image buffer:
// from construction on, its width, its channel list (names, order, pixel types) and one
// row of samples describe the source, and every band it prepares gets that channel list.
//
// Protocol: prepare every band buffer (PrepareTarget) before the first read; before each
// read the band may be made lower with SetDimension(width, h), and the read then delivers
// h rows; reads run strictly top to bottom. One thread at a time per reader; a read may run
// on a worker thread, never at the same time as another call on the same reader.
// Failures are exceptions derived from std::exception.
#pragma once
#include <cstdint>
#include <string>

#include "core/Image.h"

// The image's first channel of that name; null when it has none.
inline NamedImageChannel* FindChannel(const Image& image, const std::string& name) {
  for (NamedImageChannel* channel : image.GetChannelList())
    if (channel && channel->GetName() == name) return channel;
  return nullptr;
}

class ConversionReader : public Image {
 public:
  ConversionReader() = default;
  ~ConversionReader() override = default;

  // Empties target, sizes it to the source width x rows and adds the reader's channels in
  // the reader's order. Reads nothing.
  virtual void PrepareTarget(Image& target, int rows) = 0;
  // Fills rows 0 .. h-1 of every channel of target (h its height) with the next h source
  // rows and advances the read position. target was prepared by this reader.
  virtual void ReadNextScanlines(Image& target) = 0;
  // The next band into the reader itself: with its own height of one row, the next row.
  virtual void ReadNextScanline() { ReadNextScanlines(*this); }
  virtual int GetFullHeight() const { return fullHeight; }
  virtual bool isValidSource() const { return true; }
  // The file the picture comes from, so that a writer can refuse to write over it; empty
  // for a source that is no file.
  virtual std::string GetSourceFileName() const { return {}; }

 protected:
  // The source's height in rows.
  std::int32_t fullHeight = 0;
  // The source row at which the next band starts.
  std::int32_t nextRow = 0;
};
