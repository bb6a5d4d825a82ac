#include "conversion/EXRReader.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfTestFile.h>
#include <OpenEXR/ImfThreading.h>

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "core/ExrHeaderCheck.h"
#include "core/SourceFile.h"

namespace {

// The file opened as a regular file, its headers checked; throws std::runtime_error for
// a file that cannot be opened or is not a regular file, and for a refused header.
std::shared_ptr<SourceFile> openChecked(const std::string& file) {
  std::shared_ptr<SourceFile> source = SourceFile::Open(file);
  if (!source) throw std::runtime_error(file + ": cannot be opened as a regular file");
  exrcheck::CheckHeaders(*source, 0, true);
  return source;
}

// OpenEXR 3 would read only part 0 of a multi-part file, or fail later on deep data:
// refuse both before the file is opened for reading.
void requireFlatSinglePart(const std::shared_ptr<SourceFile>& source) {
  const std::string& file = source->Path();
  bool tiled = false;
  bool deep = false;
  bool multiPart = false;
  {
    SourceFileStream probe(source);
    if (!Imf::isOpenExrFile(probe, tiled, deep, multiPart)) return;  // the library says why
  }
  if (deep) throw std::runtime_error(file + ": deep OpenEXR files cannot be converted");
  if (multiPart) {
    SourceFileStream stream(source);
    Imf::MultiPartInputFile parts(stream);
    if (parts.parts() != 1)
      throw std::runtime_error(file + ": OpenEXR files of " + std::to_string(parts.parts()) +
                               " parts cannot be converted");
    if (parts.header(0).hasType() && Imf::isDeepData(parts.header(0).type()))
      throw std::runtime_error(file + ": deep OpenEXR files cannot be converted");
  }
}

// Width or height of an inclusive range; 0 when empty.
std::int64_t extent(int lo, int hi) { return hi < lo ? 0 : static_cast<std::int64_t>(hi) - lo + 1; }

int checkedExtent(int lo, int hi, const char* what) {
  const std::int64_t e = extent(lo, hi);
  // A window from -2147483648 to 2147483647 counts 4294967296 pixels, which the 64-bit extent
  // holds and an int would not.
  if (e > INT_MAX) throw std::runtime_error(std::string("OpenEXR data window too large in ") + what);
  return static_cast<int>(e);
}

Pixel::Type pixelTypeOf(Imf::PixelType type) {
  switch (type) {
    case Imf::UINT: return Pixel::Int;
    case Imf::HALF: return Pixel::Half;
    default: return Pixel::Float;
  }
}

Imf::PixelType exrTypeOf(Pixel::Type type) {
  switch (type) {
    case Pixel::Int: return Imf::UINT;
    case Pixel::Half: return Imf::HALF;
    case Pixel::Float: return Imf::FLOAT;
    default: throw std::logic_error("OpenEXR band channel of a type the reader never makes");
  }
}

std::size_t sampleSize(Imf::PixelType type) { return type == Imf::HALF ? 2 : 4; }

}  // namespace

bool EXRReader::isValidFile(const std::string& file, imageInfo& info) {
  std::shared_ptr<SourceFile> source = SourceFile::Open(file);
  if (!source) return false;
  // A header that cannot be read (damaged, deep, several parts, too large, claiming more
  // than the file holds) is no usable source: the probe answers false and leaves info as
  // it was.
  try {
    {
      SourceFileStream probe(source);
      if (!Imf::isOpenExrFile(probe)) return false;
    }
    exrcheck::CheckHeaders(*source, 0, true);
    requireFlatSinglePart(source);
    SourceFileStream stream(source);
    Imf::InputFile in(stream, Imf::globalThreadCount());
    const Imf::Header& header = in.header();
    const Imath::Box2i& dw = header.dataWindow();
    imageInfo facts = info;
    facts.format = "OpenEXR";
    if (dw.max.x < dw.min.x || dw.max.y < dw.min.y) {
      facts.width = 1;
      facts.height = 1;
    } else {
      facts.width = checkedExtent(dw.min.x, dw.max.x, file.c_str());
      facts.height = checkedExtent(dw.min.y, dw.max.y, file.c_str());
    }
    int count = 0;
    for (Imf::ChannelList::ConstIterator c = header.channels().begin(); c != header.channels().end(); ++c) {
      ++count;
      facts.bytesPerChannel = static_cast<std::int32_t>(sampleSize(c.channel().type));
    }
    facts.channels = count;
    info = facts;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

EXRReaderSource::EXRReaderSource(const std::string& file) : source(openChecked(file)) {
  requireFlatSinglePart(source);
  stream = std::make_unique<SourceFileStream>(source);
}

EXRReaderSource::~EXRReaderSource() = default;

EXRReader::EXRReader(const std::string& file)
    : EXRReaderSource(file), Imf::InputFile(*EXRReaderSource::stream, Imf::globalThreadCount()) {
  PrepareTarget(*this, 1);
}

void EXRReader::PrepareTarget(Image& target, int rows) {
  const Imath::Box2i& dw = header().dataWindow();
  target.Empty();
  fullHeight = checkedExtent(dw.min.y, dw.max.y, fileName());
  target.SetDimension(checkedExtent(dw.min.x, dw.max.x, fileName()), rows);
  const Imf::ChannelList& channels = header().channels();
  for (Imf::ChannelList::ConstIterator c = channels.begin(); c != channels.end(); ++c)
    target.AddChannel(c.name(), pixelTypeOf(c.channel().type));
}

void EXRReader::ReadNextScanlines(Image& target) {
  const Imath::Box2i& dw = header().dataWindow();
  const int h = target.GetHeight();
  const int w = target.GetWidth();
  const int firstLine = dw.min.y + nextRow;
  Imf::FrameBuffer frameBuffer;
  for (NamedImageChannel* channel : target.GetChannelList()) {
    BaseImageChannel* store = channel->GetStore();
    const Imf::PixelType type = exrTypeOf(store->GetType());
    const std::size_t size = sampleSize(type);
    // File pixel (min.x, first line) lands on band sample (0, 0).
    frameBuffer.insert(channel->GetName(),
                       Imf::Slice::Make(type, store->storage(0, 0), Imath::V2i(dw.min.x, firstLine), std::int64_t{w}, std::int64_t{h}, size,
                                        size * static_cast<std::size_t>(store->GetWidth())));
  }
  setFrameBuffer(frameBuffer);
  readPixels(firstLine, firstLine + h - 1);
  // Advances only after readPixels returned, so a throw leaves the position unchanged. The caller
  // must shrink the last band to the rows that remain, because nothing here clips to the data
  // window.
  nextRow += h;
}
