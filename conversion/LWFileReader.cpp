#include "conversion/LWFileReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/RegularFile.h"

namespace {

constexpr char kMagic[4] = {'Z', 'S', 'P', 'L'};
constexpr std::int64_t kHeaderSize = 16;
// Bands are read back at most this many bytes at a time (one row when a row is larger).
constexpr std::int64_t kReadChunk = std::int64_t(1) << 20;

// What the rows of one image type are and which band channels they fill.
struct TypeLayout {
  std::int32_t pixelSize;
  std::int32_t rowLayout;
  bool floats;
  const char* channels[4];
};

constexpr TypeLayout kLayouts[] = {
    {3, LWFileReader::RGB, false, {"R", "G", "B", nullptr}},
    {1, LWFileReader::Grey, false, {"Y", nullptr, nullptr, nullptr}},
    {1, LWFileReader::Indexed, false, {"R", "G", "B", nullptr}},
    {4, LWFileReader::Grey, true, {"Y", nullptr, nullptr, nullptr}},
    {12, LWFileReader::RGB, true, {"R", "G", "B", nullptr}},
    {4, LWFileReader::RGBA, false, {"A", "R", "G", "B"}},
    {16, LWFileReader::RGBA, true, {"A", "R", "G", "B"}},
};

const TypeLayout* layoutOf(int type) {
  return type >= 0 && type < int(std::size(kLayouts)) ? &kLayouts[type] : nullptr;
}

// The probe's facts by type: samples per pixel and bytes per sample.
void probeFacts(int type, imageInfo& info) {
  static constexpr std::int32_t channels[] = {3, 1, 1, 1, 3, 4, 4, 1};
  static constexpr std::int32_t bytes[] = {1, 1, 1, 4, 4, 1, 4, 1};
  const bool known = type >= 0 && type < int(std::size(channels));
  info.channels = known ? channels[type] : 3;
  info.bytesPerChannel = known ? bytes[type] : 1;
}

// A band line of a channel of sample type T; null when the band lacks that channel or
// holds it in another type.
template <class T>
T* lineOf(const Image& band, const char* name, int line) {
  NamedImageChannel* channel = FindChannel(band, name);
  if (!channel || channel->GetType() != Pixel::TypeOf<T>) return nullptr;
  return static_cast<T*>(channel->GetStore()->storage(0, line));
}

}  // namespace

std::int64_t LWFileReader::pixelSize(int type) {
  const TypeLayout* layout = layoutOf(type);
  return layout ? layout->pixelSize : 0;
}

bool LWFileReader::isValidFile(const std::string& file, imageInfo& info, hkit::BaseMonitor* monitor) {
  // A loader would open a FIFO or a device and wait on it.
  if (!platform::isReadableRegularFile(file)) return false;
  LWImageLoaderHost host;
  for (const auto& [name, entry] : host.getLoaders().getEntries()) {
    if (!host.LoadImageFile(file, name, monitor, false)) continue;
    info.format = name;
    info.width = host.getAnnouncedWidth();
    info.height = host.getAnnouncedHeight();
    probeFacts(host.getImageType(), info);
    return true;
  }
  return false;
}

LWFileReader::LWFileReader(std::string file, hkit::BaseMonitor* progress) {
  // A loader would open a FIFO or a device and wait on it: no loader reads it.
  if (!platform::isReadableRegularFile(file)) return;
  // The list this host read at its construction is walked: reading the configuration a
  // second time gives the same list and could ask the user the same question again.
  for (const auto& [name, entry] : getLoaders().getEntries()) {
    if (LoadImageFile(file, name, progress, true)) {
      if (!spool)
        throw std::runtime_error(file + ": the image loader \"" + name + "\" read it without announcing its size");
      // Every row on disk before the first is read back.
      spool->finishWriting();
      valid = true;
      return;
    }
    forgetLoad();
  }
}

void LWFileReader::forgetLoad() {
  spool.reset();
  fullHeight = 0;
  nextRow = 0;
  rowSize = 0;
  rowLayout = NoLayout;
  Empty();
  SetDimension(0, 1);
}

void LWFileReader::SizeSet() {
  // A loader may announce twice: only one spool file exists at a time.
  spool.reset();
  if (width <= 0 || height <= 0)
    throw std::runtime_error(fileName + ": the image loader announced a size of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  rowSize = std::int64_t(width) * pixelSize(imageType);
  if (rowSize > 0 && std::int64_t(height) > (std::numeric_limits<std::int64_t>::max() - kHeaderSize) / rowSize)
    throw std::runtime_error(fileName + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large to spool");
  if (monitor) monitor->init(static_cast<unsigned int>(height), "Reading: " + fileName);
  spool = std::make_unique<SpoolFile>();
  if (monitor) monitor->step(static_cast<unsigned int>(height), "Writing to temp file: " + spool->name());
  unsigned char header[kHeaderSize];
  const std::int32_t fields[3] = {imageType, width, height};
  std::memcpy(header, kMagic, 4);
  std::memcpy(header + 4, fields, sizeof fields);
  spool->write(0, header, sizeof header);
  dataOffset = kHeaderSize;
  fullHeight = height;
  nextRow = 0;
  PrepareTarget(*this, 1);
}

void LWFileReader::writeRow(int line, const void* bytes) {
  if (!spool || !spool->isWriting() || rowSize == 0 || !bytes || line < 0 || line >= height) return;
  spool->write(dataOffset + std::int64_t(line) * rowSize, bytes, std::size_t(rowSize));
}

int LWFileReader::SendLine(int line, void* pixels) {
  countRow();
  writeRow(line, pixels);
  return 0;
}

int LWFileReader::SendLine1(int line, const unsigned char* pixels, const unsigned char* alphaLine) {
  countRow();
  if (!alphaExpanded) {
    // Grey and indexed pictures have no alpha channel: an alpha line is not stored.
    writeRow(line, pixels);
    return 0;
  }
  if (!pixels || !spool || line < 0 || line >= height) return 0;
  // An RGB picture announced with alpha: 3 bytes a pixel come, 4 are stored, the alpha
  // from its line or opaque when the loader sends none.
  widened.resize(std::size_t(rowSize));
  for (std::size_t x = 0; x < std::size_t(width); ++x) {
    widened[4 * x] = pixels[3 * x];
    widened[4 * x + 1] = pixels[3 * x + 1];
    widened[4 * x + 2] = pixels[3 * x + 2];
    widened[4 * x + 3] = alphaLine ? alphaLine[x] : 255;
  }
  writeRow(line, widened.data());
  return 0;
}

int LWFileReader::Done(int error) {
  if (spool) spool->finishWriting();
  LWImageLoaderHost::Done(error);
  return 0;
}

void LWFileReader::PrepareTarget(Image& band, int rows) {
  band.Empty();
  band.SetDimension(width, std::min(rows, height));
  const TypeLayout* layout = layoutOf(imageType);
  rowLayout = layout ? layout->rowLayout : NoLayout;
  if (!layout) return;
  for (const char* name : layout->channels)
    if (name) band.AddChannel(name, layout->floats ? Pixel::Float : Pixel::UChar);
}

template <class T>
void LWFileReader::copyScanlines(const unsigned char* row, Image& band, int line) const {
  const std::size_t w = std::size_t(band.GetWidth());
  T* r = lineOf<T>(band, "R", line);
  T* g = lineOf<T>(band, "G", line);
  T* b = lineOf<T>(band, "B", line);
  T* a = lineOf<T>(band, "A", line);
  T* y = lineOf<T>(band, "Y", line);
  // Samples are copied bytewise: a spool row holds no aligned T.
  auto sample = [row](std::size_t i) {
    T v;
    std::memcpy(&v, row + i * sizeof(T), sizeof(T));
    return v;
  };
  switch (rowLayout) {
    case Grey:
      if (y) std::memcpy(y, row, w * sizeof(T));
      break;
    case RGB:
      for (std::size_t x = 0; x < w; ++x) {
        if (r) r[x] = sample(3 * x);
        if (g) g[x] = sample(3 * x + 1);
        if (b) b[x] = sample(3 * x + 2);
      }
      break;
    case RGBA:
      for (std::size_t x = 0; x < w; ++x) {
        if (r) r[x] = sample(4 * x);
        if (g) g[x] = sample(4 * x + 1);
        if (b) b[x] = sample(4 * x + 2);
        if (a) a[x] = sample(4 * x + 3);
      }
      break;
    case Indexed:
      if constexpr (sizeof(T) == 1)
        for (std::size_t x = 0; x < w; ++x) {
          const unsigned char* entry = colourMap[row[x]];
          if (r) r[x] = entry[0];
          if (g) g[x] = entry[1];
          if (b) b[x] = entry[2];
        }
      break;
    default:
      break;
  }
}

void LWFileReader::ReadNextScanlines(Image& band) {
  const int h = band.GetHeight();
  if (h <= 0) return;
  if (!valid) throw std::logic_error(fileName + ": no image loader read this picture");
  if (nextRow > fullHeight - h)
    throw std::out_of_range(fileName + ": rows " + std::to_string(nextRow) + " to " + std::to_string(nextRow + h - 1) +
                            " lie beyond the picture's " + std::to_string(fullHeight) + " rows");
  if (band.GetWidth() > width) throw std::logic_error(fileName + ": the band was not prepared by this reader");
  const TypeLayout* layout = layoutOf(imageType);
  if (!layout || rowSize == 0) {
    nextRow += h;
    return;
  }
  const int chunkRows = int(std::clamp<std::int64_t>(kReadChunk / rowSize, 1, h));
  // One buffer for the reader's life: the reads run on the writer's read-ahead threads,
  // and a fresh buffer each band would be kept by every thread's own allocator arena.
  std::vector<unsigned char>& buffer = chunk;
  buffer.resize(std::size_t(chunkRows) * std::size_t(rowSize));
  for (int first = 0; first < h; first += chunkRows) {
    const int rows = std::min(chunkRows, h - first);
    spool->read(dataOffset + std::int64_t(nextRow + first) * rowSize, buffer.data(), std::size_t(rows) * std::size_t(rowSize));
    for (int i = 0; i < rows; ++i) {
      const unsigned char* row = buffer.data() + std::size_t(i) * std::size_t(rowSize);
      if (layout->floats)
        copyScanlines<float>(row, band, first + i);
      else
        copyScanlines<unsigned char>(row, band, first + i);
    }
  }
  nextRow += h;
}
