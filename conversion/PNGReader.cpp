#include "conversion/PNGReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/RegularFile.h"

namespace {

// libpng's long-jump targets. Each returns 0 when libpng reported an error, 1 otherwise.
// They hold nothing with a destructor, and their callers read the results only after a
// normal return, so a jump skips no destructor and no value it may have clobbered is used.

// Chunks the reader keeps (PLTE, tRNS) are at most 768 bytes; others are skipped unread.
constexpr png_alloc_size_t kChunkMallocMax = 64 * 1024;

int guardedReadInfo(png_structp png, png_infop info, FILE* file, int signatureBytes) {
  if (setjmp(png_jmpbuf(png))) return 0;
  // The default limit (a million pixels each way) would refuse wide sources; the claimed
  // size is checked against the file's instead (checkClaimedSize).
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // libpng allocates an ancillary chunk (text, eXIf, sPLT, sCAL ...) at its claimed
  // length before reading it: skip every chunk but IHDR, PLTE, tRNS, IDAT and IEND, and
  // bound what any chunk may allocate.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, kChunkMallocMax);
  png_init_io(png, file);
  if (signatureBytes > 0) png_set_sig_bytes(png, signatureBytes);
  png_read_info(png, info);
  return 1;
}

struct DecodedLayout {
  int colourType;
  int bitDepth;
  png_size_t rowBytes;
  png_bytep rowBuffer;
};

// The transforms must be requested before png_read_update_info, and the layout asked for after it,
// since only then do the type, depth and row size describe decoded rows. Packing gives samples of
// 1, 2 or 4 bits a byte each, so palette indices can be read like 8-bit samples. The row buffer
// comes from png_malloc, which reports failure by the jump, and is given back with png_free in
// release().
int guardedSettleLayout(png_structp png, png_infop info, int paletteToRGB, int expand, DecodedLayout* out) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_packing(png);
  if (paletteToRGB) png_set_palette_to_rgb(png);
  if (expand) png_set_expand(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out->colourType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  out->rowBytes = png_get_rowbytes(png, info);
  out->rowBuffer = static_cast<png_bytep>(png_malloc(png, out->rowBytes));
  return 1;
}

int guardedReadRow(png_structp png, png_bytep row) {
  png_bytep rows[1] = {row};
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_rows(png, rows, nullptr, 1);
  return 1;
}

// Sample i of a decoded row; 16-bit samples are stored most significant byte first.
inline unsigned sampleAt(const unsigned char* row, std::size_t i) { return row[i]; }
// Built from single bytes, so neither the machine's byte order nor the buffer's alignment matters:
// bytes 0x12, 0x34 give 0x1234.
inline unsigned sampleAt(const unsigned short* row, std::size_t i) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(row) + 2 * i;
  return (static_cast<unsigned>(bytes[0]) << 8) | bytes[1];
}

// Where line `line` of a channel starts, as the store's own sample type.
template <class S>
S* lineOf(NamedImageChannel* channel, int line) {
  // Null means the channel is absent, and convertLine skips it. The type check has to precede the
  // cast, or a store of another sample size would be written with the wrong stride.
  if (!channel) return nullptr;
  BaseImageChannel* store = channel->GetStore();
  if (!store || store->GetType() != Pixel::TypeOf<S>)
    throw std::logic_error("PNG band channel " + channel->GetName() + " was not prepared by this reader");
  return static_cast<S*>(store->storage(0, line));
}

// Deflate's greatest ratio: a length-258 match coded in two bits.
constexpr double kDeflateMaxRatio = 1032.0;

// The image data a header claims (every row with its filter byte) must fit in the file at
// that ratio; a file claiming more is refused before anything is sized by it.
void checkClaimedSize(const std::string& name, FILE* file, png_structp png, png_infop info) {
  struct stat facts {};
  // Without a regular file there is no meaningful size to compare with, so the claim goes
  // unchecked.
  if (::fstat(fileno(file), &facts) != 0 || !S_ISREG(facts.st_mode)) return;
  const double width = png_get_image_width(png, info);
  const double height = png_get_image_height(png, info);
  const double bits = double(png_get_channels(png, info)) * double(png_get_bit_depth(png, info));
  // Computed in double, so huge dimensions cannot overflow. For 1000 x 1000 RGB at 8 bits, a row
  // is 1 + 3000 bytes and raw is 3,001,000, so the file needs at least 2908 bytes.
  const double raw = height * (1.0 + std::ceil(width * bits / 8.0));
  const double fileBytes = static_cast<double>(facts.st_size);
  if (raw > fileBytes * kDeflateMaxRatio) {
    char text[160];
    std::snprintf(text, sizeof text, ": the header claims %" PRIu32 " x %" PRIu32 " pixels, more than a file of %.0f bytes can hold",
                  png_get_image_width(png, info), png_get_image_height(png, info), fileBytes);
    throw std::runtime_error(name + text);
  }
}

// The file as a stream for libpng, or null when it cannot be opened or is not a regular
// file (a FIFO would block the open or the first read).
FILE* openRegular(const std::string& name) {
  const int fd = platform::openRegularFile(name);
  if (fd < 0) return nullptr;
  FILE* stream = ::fdopen(fd, "rb");
  if (!stream) ::close(fd);
  return stream;
}

}  // namespace

bool PNGReader::isValidFile(const std::string& name, imageInfo& facts) {
  FILE* in = openRegular(name);
  if (!in) return false;
  png_byte signature[8];
  if (std::fread(signature, 1, sizeof signature, in) != sizeof signature) {
    std::fclose(in);
    return false;
  }
  // Anything else is not handed to libpng: its header would be read past the signature
  // (libpng's default handler then prints an error on stderr for every such file probed).
  if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
    std::fclose(in);
    return false;
  }
  bool answer = true;
  png_structp probe = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop probeInfo = probe ? png_create_info_struct(probe) : nullptr;
  if (probe && probeInfo && guardedReadInfo(probe, probeInfo, in, sizeof signature)) {
    const int bitDepth = png_get_bit_depth(probe, probeInfo);
    facts.height = static_cast<std::int32_t>(png_get_image_height(probe, probeInfo));
    facts.width = static_cast<std::int32_t>(png_get_image_width(probe, probeInfo));
    facts.format = "native PNG";
    facts.channels = png_get_channels(probe, probeInfo);
    facts.bytesPerChannel = bitDepth == 16 ? 2 : 1;
    facts.sixteenBit = bitDepth > 8 ? 1 : 0;
    answer = png_get_interlace_type(probe, probeInfo) == PNG_INTERLACE_NONE;
  }
  if (probe) png_destroy_read_struct(&probe, probeInfo ? &probeInfo : nullptr, nullptr);
  std::fclose(in);
  return answer;
}

PNGReader::PNGReader(const std::string& name) : sourceName(name) {
  try {
    file = openRegular(name);
    if (!file) throw std::runtime_error("Unable to open PNG file " + name);
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png) info = png_create_info_struct(png);
    if (!png || !info) throw std::runtime_error("Unable to read PNG file info");
    if (!guardedReadInfo(png, info, file, 0)) throw std::runtime_error("Unable to read PNG file info");
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
      throw std::runtime_error(name + ": interlaced PNG files cannot be read row by row");
    checkClaimedSize(name, file, png, info);
    pngWidth = static_cast<std::int32_t>(png_get_image_width(png, info));
    pngHeight = static_cast<std::int32_t>(png_get_image_height(png, info));

    // The stored layout decides the transforms.
    const int stored = png_get_color_type(png, info);
    const int storedDepth = png_get_bit_depth(png, info);
    bool paletteToRGB = false;
    bool expand = false;
    if (stored == PNG_COLOR_TYPE_PALETTE) {
      png_colorp entries = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &entries, &count) != PNG_INFO_PLTE || !entries) {
        paletteToRGB = true;
      } else {
        paletteSize = std::min(count, PNG_MAX_PALETTE_LENGTH);
        greyPalette = true;
        for (int i = 0; i < paletteSize; ++i) {
          palette[i] = entries[i];
          if (entries[i].red != entries[i].green || entries[i].red != entries[i].blue) greyPalette = false;
        }
      }
    }
    if ((stored == PNG_COLOR_TYPE_GRAY || stored == PNG_COLOR_TYPE_GRAY_ALPHA) && storedDepth < 8) expand = true;
    // Transparency then arrives as an alpha sample.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) expand = true;

    DecodedLayout layout{};
    if (!guardedSettleLayout(png, info, paletteToRGB, expand, &layout))
      throw std::runtime_error("Unable to read PNG file info");
    rowBuffer = layout.rowBuffer;
    colourType = layout.colourType;
    sixteenBit = layout.bitDepth > 8 ? 1 : 0;
    PrepareTarget(*this, 1);
  } catch (...) {
    release();
    throw;
  }
}

PNGReader::~PNGReader() { release(); }

void PNGReader::release() noexcept {
  if (png) {
    // The row buffer was allocated through png, so it has to go before png is destroyed. Clearing
    // the pointers makes a second call harmless.
    if (rowBuffer) png_free(png, rowBuffer);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  rowBuffer = nullptr;
  png = nullptr;
  info = nullptr;
  if (file) std::fclose(file);
  file = nullptr;
}

void PNGReader::PrepareTarget(Image& target, int rows) {
  target.Empty();
  target.SetDimension(pngWidth, rows);
  // The target is only as high as the band; the height of the whole picture is kept in the reader.
  fullHeight = pngHeight;
  const Pixel::Type type = sixteenBit ? Pixel::Short : Pixel::UChar;
  // The palette test looks at the decoded type. A grey palette with transparency has been expanded
  // to RGB and alpha by now, so it gets R, G, B and A rather than Y.
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                    (colourType == PNG_COLOR_TYPE_PALETTE && greyPalette);
  if (grey) {
    target.AddChannel("Y", type);
  } else {
    target.AddChannel("R", type);
    target.AddChannel("G", type);
    target.AddChannel("B", type);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA) target.AddChannel("A", type);
}

void PNGReader::ReadNextScanlines(Image& target) {
  const int h = target.GetHeight();
  for (int y = 0; y < h && rowsRead < pngHeight; ++y) {
    if (!guardedReadRow(png, rowBuffer)) throw std::runtime_error("Error reading PNG image");
    if (sixteenBit)
      convertLine(target, reinterpret_cast<const unsigned short*>(rowBuffer), y);
    else
      convertLine(target, static_cast<const unsigned char*>(rowBuffer), y);
    ++rowsRead;
  }
}

template <class T>
void PNGReader::convertLine(Image& target, const T* row, int line) {
  // 8-bit samples are stored unchanged; 16-bit ones so that they read back as s / 65535.
  using S = std::conditional_t<sizeof(T) == 1, unsigned char, short>;
  auto store = [](unsigned s) -> S {
    if constexpr (sizeof(T) == 1)
      return static_cast<S>(s);
    else
      return static_cast<S>(s * 32640u / 65535u);
  };
  // A channel the target lacks gives a null pointer here, which the cases below test before
  // writing. The row must hold at least the target's width in pixels, as it does when
  // PrepareTarget set that width.
  S* r = lineOf<S>(FindChannel(target, "R"), line);
  S* g = lineOf<S>(FindChannel(target, "G"), line);
  S* b = lineOf<S>(FindChannel(target, "B"), line);
  S* a = lineOf<S>(FindChannel(target, "A"), line);
  S* grey = lineOf<S>(FindChannel(target, "Y"), line);
  const std::size_t width = static_cast<std::size_t>(target.GetWidth());
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      if (grey)
        for (std::size_t x = 0; x < width; ++x) grey[x] = store(sampleAt(row, x));
      break;
    case PNG_COLOR_TYPE_RGB:
      for (std::size_t x = 0; x < width; ++x) {
        if (r) r[x] = store(sampleAt(row, 3 * x));
        if (g) g[x] = store(sampleAt(row, 3 * x + 1));
        if (b) b[x] = store(sampleAt(row, 3 * x + 2));
      }
      break;
    case PNG_COLOR_TYPE_PALETTE:
      for (std::size_t x = 0; x < width; ++x) {
        const unsigned index = sampleAt(row, x);
        // An index past the palette's end becomes black instead of reading beyond the copied
        // entries: with 4 entries, index 9 gives 0, 0, 0.
        const png_color entry = index < static_cast<unsigned>(paletteSize) ? palette[index] : png_color{0, 0, 0};
        if (greyPalette) {
          if (grey) grey[x] = store(entry.red);
        } else if (r && g && b) {
          r[x] = store(entry.red);
          g[x] = store(entry.green);
          b[x] = store(entry.blue);
        }
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (grey && a)
        for (std::size_t x = 0; x < width; ++x) {
          grey[x] = store(sampleAt(row, 2 * x));
          a[x] = store(sampleAt(row, 2 * x + 1));
        }
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      for (std::size_t x = 0; x < width; ++x) {
        if (r) r[x] = store(sampleAt(row, 4 * x));
        if (g) g[x] = store(sampleAt(row, 4 * x + 1));
        if (b) b[x] = store(sampleAt(row, 4 * x + 2));
        if (a) a[x] = store(sampleAt(row, 4 * x + 3));
      }
      break;
    default:
      break;
  }
}

// The template's body is visible only here, so the two sample types in use are instantiated for
// callers in other source files.
template void PNGReader::convertLine<unsigned char>(Image&, const unsigned char*, int);
template void PNGReader::convertLine<unsigned short>(Image&, const unsigned short*, int);
