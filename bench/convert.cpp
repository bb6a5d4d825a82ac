// Converts one picture into a tiled, mip-mapped OpenEXR file with the real readers and
// writer, as a conversion job does by default (tile 64, ZIP, gamma 1, box-filtered levels),
// and ends with one line of figures:
//
//   convert SRC DST [tile] [compression] [filter]     wall_s=.. cpu_s=.. peak_rss_kb=..
//
// tile is the tile edge in pixels; compression an index 0 .. 7 or a name (none, rle,
// zips, zip, piz, pxr24, b44, b44a); filter the level kernel, box, distance or gaussian
// (0 .. 2). The decode floor reads the source alone, band by band on one thread (an
// OpenEXR source with no worker threads), and prints the same figures. A conversion reads
// an OpenEXR source on OpenEXR's global pool at the size every writer sets, twice the
// processor count:
//
//   convert --decode SRC
//
// Generator modes write the benchmark's sources band by band, so that making them needs
// little memory too:
//
//   convert --make-png DST [size]    an 8-bit RGB PNG of size x size (16384 by default)
//   convert --make-png16 DST [size]  a 16-bit RGBA PNG of size x size (8192 by default)
//   convert --make-exr DST [size]    an RGBA half scan-line OpenEXR file (ZIP) of size x size
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>
#include <png.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/EXRReader.h"
#include "conversion/EXRWriter.h"
#include "conversion/PNGReader.h"
#include "framework/BaseMonitor.h"
#include "platform/System.h"

namespace {

// Progress is not shown: the figures are the output.
class QuietMonitor : public hkit::BaseMonitor {
 public:
  void Setup(std::string, unsigned int, const char*) override {}
  void init(unsigned int, std::string) override {}
  bool step(unsigned int, std::string) override { return false; }
  using hkit::BaseMonitor::step;
  void done() override {}
  void close() override {}
};

// A picture with detail at every scale, so that compression has real work: smooth
// gradients, a fine pattern and a little hashed noise. Components 0 .. 1.
float sampleAt(std::int64_t x, std::int64_t y, int c, int size) {
  const double u = double(x) / size, v = double(y) / size;
  std::uint32_t h = std::uint32_t(x * 73856093) ^ std::uint32_t(y * 19349663) ^ std::uint32_t(c * 83492791);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const double noise = double(h & 0xFF) / 255.0;
  const double wave = 0.5 + 0.5 * ((x / 8 + y / 8 + c) % 3 == 0 ? 1.0 : -0.2) * ((x ^ y) & 16 ? 0.3 : 0.1);
  const double value = 0.55 * (c == 0 ? u : c == 1 ? v : 1.0 - u * v) + 0.35 * wave + 0.1 * noise;
  return float(value < 0 ? 0 : value > 1 ? 1 : value);
}

// An 8-bit RGB or a 16-bit RGBA PNG of size x size.
void makePng(const std::string& path, int size, bool deep) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng could not start");
  const int channels = deep ? 4 : 3;
  const int bytes = deep ? 2 : 1;
  std::vector<png_byte> row(std::size_t(size) * channels * bytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    throw std::runtime_error("libpng failed writing " + path);
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), deep ? 16 : 8,
               deep ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < channels; ++c) {
        const std::size_t at = (std::size_t(x) * channels + c) * bytes;
        if (deep) {
          const float v = c == 3 ? 1.0f - 0.5f * sampleAt(y, x, c, size) : sampleAt(x, y, c, size);
          const unsigned s = unsigned(v * 65535.0f + 0.5f);
          row[at] = png_byte(s >> 8);
          row[at + 1] = png_byte(s & 0xFF);
        } else {
          row[at] = png_byte(sampleAt(x, y, c, size) * 255.0f + 0.5f);
        }
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot finish " + path);
}

void makeExr(const std::string& path, int size) {
  Imf::Header header(size, size);
  header.compression() = Imf::ZIP_COMPRESSION;
  const char* names[4] = {"R", "G", "B", "A"};
  for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::HALF));
  Imf::OutputFile file(path.c_str(), header);
  const int strip = 64;
  std::vector<half> pixels(std::size_t(size) * strip * 4);
  for (int y0 = 0; y0 < size; y0 += strip) {
    const int rows = std::min(strip, size - y0);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < size; ++x)
        for (int c = 0; c < 4; ++c)
          pixels[(std::size_t(y) * size + x) * 4 + c] = half(c == 3 ? 1.0f : sampleAt(x, y0 + y, c, size) * 1.5f);
    Imf::FrameBuffer frame;
    const std::size_t xStride = 4 * sizeof(half), yStride = xStride * std::size_t(size);
    for (int c = 0; c < 4; ++c)
      frame.insert(names[c], Imf::Slice::Make(Imf::HALF, pixels.data() + c, Imath::V2i(0, y0), std::int64_t{size},
                                              std::int64_t{rows}, xStride, yStride));
    file.setFrameBuffer(frame);
    file.writePixels(rows);
  }
}

Imf::Compression compressionOf(const std::string& text) {
  const char* names[] = {"none", "rle", "zips", "zip", "piz", "pxr24", "b44", "b44a"};
  for (std::size_t i = 0; i < EXR_CompModes.size(); ++i)
    if (text == names[i] || text == std::to_string(i)) return EXR_CompModes[i];
  throw std::invalid_argument("unknown compression " + text);
}

ExrFilterMode filterOf(const std::string& text) {
  const char* names[] = {"box", "distance", "gaussian"};
  for (int i = 0; i < 3; ++i)
    if (text == names[i] || text == std::to_string(i)) return static_cast<ExrFilterMode>(i);
  throw std::invalid_argument("unknown filter " + text);
}

std::unique_ptr<ConversionReader> openSource(const std::string& source) {
  imageInfo info;
  if (EXRReader::isValidFile(source, info)) return std::make_unique<EXRReader>(source);
  if (PNGReader::isValidFile(source, info)) return std::make_unique<PNGReader>(source);
  throw std::runtime_error(source + " is neither an OpenEXR nor a non-interlaced PNG file");
}

int sizeOf(int argc, char** argv, int index, int fallback) {
  if (argc <= index) return fallback;
  const int v = std::atoi(argv[index]);
  if (v < 1) throw std::invalid_argument(std::string("not a size: ") + argv[index]);
  return v;
}

double cpuSeconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
         (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e6;
}

int usage() {
  std::fprintf(stderr,
               "usage: convert SRC DST [tile] [compression] [filter]\n"
               "       convert --decode SRC\n"
               "       convert --make-png DST [size]\n"
               "       convert --make-png16 DST [size]\n"
               "       convert --make-exr DST [size]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  try {
    const std::string first = argv[1];
    if (first == "--make-png" || first == "--make-png16") {
      makePng(argv[2], sizeOf(argc, argv, 3, first == "--make-png" ? 16384 : 8192), first == "--make-png16");
      return 0;
    }
    if (first == "--make-exr") {
      makeExr(argv[2], sizeOf(argc, argv, 3, 16384));
      return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    if (first == "--decode") {
      Imf::setGlobalThreadCount(0);
      std::unique_ptr<ConversionReader> reader = openSource(argv[2]);
      Image band;
      reader->PrepareTarget(band, 64);
      for (int y = 0; y < reader->GetFullHeight(); y += 64) {
        band.SetDimension(reader->GetWidth(), std::min(64, reader->GetFullHeight() - y));
        reader->ReadNextScanlines(band);
      }
    } else {
      const std::string source = argv[1];
      const std::string target = argv[2];
      const int tile = sizeOf(argc, argv, 3, 64);
      const Imf::Compression compression = argc > 4 ? compressionOf(argv[4]) : Imf::ZIP_COMPRESSION;
      const ExrFilterMode filter = argc > 5 ? filterOf(argv[5]) : EXR_FILTER_BOX;  // the job's kernel
      // As every writer leaves it: an OpenEXR source made after a session's first writer
      // decodes on OpenEXR's global pool (the very first one would read on one thread).
      Imf::setGlobalThreadCount(2 * platform::processorCount());
      std::unique_ptr<ConversionReader> reader = openSource(source);
      QuietMonitor monitor;
      EXRWriter writer(reader.get(), &monitor, target, compression, tile, filter);
      std::string message;
      if (!writer.WriteNow(message, 1.0f, 1.0f)) throw std::runtime_error("the conversion was stopped");
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("wall_s=%.2f cpu_s=%.2f peak_rss_kb=%ld\n", wall, cpuSeconds(self), self.ru_maxrss);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "convert: %s\n", e.what());
    return 1;
  }
}
