/*
 * Writes a tiled, mip-mapped OpenEXR file: the constructor writes the header and prepares the
 * encoders, WriteTile encodes and writes single tiles, and Finish ends the library's context. The
 * library's output goes through a callback into the TargetFile, whose own failure takes precedence
 * over the library's text when an error is thrown. A tile takes one of two ways: ZIP and raw tiles
 * are packed, compressed and handed over here, while the others run through the library's encoding
 * pipeline with its packing and writing routines replaced. Both ways pack into the encoder's
 * buffer and share one lock around the writing of a chunk.
 */
#include "conversion/TiledExrFile.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "tiles are packed in the file's little-endian order");

namespace {

// A tile's ZIP data as every OpenEXR reader expects it: the bytes split into the even
// and the odd ones, each byte stored as its difference to the one before (plus 128),
// then one zlib stream.
std::size_t zipTile(libdeflate_compressor* compressor, const std::uint8_t* in, std::size_t n, std::uint8_t* scratch,
                    std::uint8_t* out, std::size_t room) {
  // The even bytes fill the front of scratch and the odd ones start at (n + 1) / 2, so an odd n
  // leaves its spare byte to the front half. For n = 5 the bytes 10 20 11 21 12 become 10 11 12 20
  // 21.
  std::uint8_t* even = scratch;
  std::uint8_t* odd = scratch + (n + 1) / 2;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    *even++ = in[i];
    *odd++ = in[i + 1];
  }
  if (n % 2) *even = in[n - 1];
  // The differences run on across the border of the two halves, and previous keeps the value that
  // was just overwritten. 10 11 12 20 21 becomes 10 129 129 136 129: the first byte stays as it
  // is, and 20 is stored as 20 - 12 + 128 = 136.
  std::uint8_t previous = scratch[0];
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint8_t current = scratch[i];
    scratch[i] = static_cast<std::uint8_t>(current - previous + 128);
    previous = current;
  }
  return libdeflate_zlib_compress(compressor, scratch, n, out, room);
}

// Goes by the number alone, so it holds only while both enums give a method the same value.
exr_compression_t coreCompression(Imf::Compression c) { return static_cast<exr_compression_t>(static_cast<int>(c)); }

exr_pixel_type_t corePixelType(Pixel::Type t) {
  switch (t) {
    case Pixel::Int: return EXR_PIXEL_UINT;
    case Pixel::Float: return EXR_PIXEL_FLOAT;
    default: return EXR_PIXEL_HALF;
  }
}

// Has to agree with corePixelType: these sizes lay out the packed tile, which a reader splits up
// again by the types in the header.
std::size_t bytesOf(Pixel::Type t) { return t == Pixel::Half ? 2 : 4; }

// libdeflate's level for ZIP tiles: files within 1% of the size OpenEXR's own ZIP gives,
// at a fifth less CPU than level 6 (measured in bench/convert).
constexpr int kDeflateLevel = 4;

}  // namespace

// What one worker needs to encode tiles without touching another's state, with buffers sized once
// for a full tile. The pipeline is destroyed against the file's context, so the encoders have to
// go before the context does.
struct TiledExrFile::Encoder {
  libdeflate_compressor* deflate = nullptr;
  exr_encode_pipeline_t pipe{};  // all zero, as EXR_ENCODE_PIPELINE_INITIALIZER
  bool pipeReady = false;
  exr_result_t (*defaultWrite)(exr_encode_pipeline_t*) = nullptr;
  TiledExrFile* file = nullptr;
  std::vector<std::uint8_t> packed, scratch, compressed;

  ~Encoder() {
    if (deflate) libdeflate_free_compressor(deflate);
    if (pipeReady && file && file->context) {
      // The packed buffer is ours, not the library's.
      pipe.packed_buffer = nullptr;
      pipe.packed_alloc_size = 0;
      exr_encoding_destroy(file->context, &pipe);
    }
  }
};

struct TiledExrFileAccess {
  // The library's I/O: a positional write into the target file.
  static int64_t write(exr_const_context_t ctxt, void* user, const void* buffer, uint64_t size, uint64_t offset,
                       exr_stream_error_func_ptr_t error) {
    TiledExrFile* self = static_cast<TiledExrFile*>(user);
    if (!self->target.Write(buffer, size, offset)) {
      error(ctxt, EXR_ERR_WRITE_IO, "%s", self->target.Failure().c_str());
      return -1;
    }
    return static_cast<int64_t>(size);
  }

  static void error(exr_const_context_t ctxt, exr_result_t code, const char* message) {
    void* user = nullptr;
    if (exr_get_user_data(ctxt, &user) != EXR_ERR_SUCCESS || !user) return;
    TiledExrFile* self = static_cast<TiledExrFile*>(user);
    // Several workers can report at once; the first message is kept and later ones are dropped.
    // This lock is separate from writing, which the same thread already holds when a chunk's write
    // fails.
    std::lock_guard<std::mutex> lock(self->errorLock);
    if (self->lastError.empty()) self->lastError = message ? message : exr_get_default_error_message(code);
  }

  // Packs the tile line by line, each line holding every channel's samples in the file's
  // channel order; the channel pointers and line strides are set per tile.
  static exr_result_t pack(exr_encode_pipeline_t* pipe) {
    // Copies bytes without converting them, which works because WriteTile declares the caller's
    // samples to have the same type and size as the file's.
    std::uint8_t* out = static_cast<std::uint8_t*>(pipe->packed_buffer);
    for (int y = 0; y < pipe->chunk.height; ++y)
      for (int c = 0; c < pipe->channel_count; ++c) {
        const exr_coding_channel_info_t& ch = pipe->channels[c];
        const std::size_t n = static_cast<std::size_t>(ch.width) * static_cast<std::size_t>(ch.bytes_per_element);
        std::memcpy(out, ch.encode_from_ptr + static_cast<std::ptrdiff_t>(y) * ch.user_line_stride, n);
        out += n;
      }
    pipe->packed_bytes = static_cast<std::uint64_t>(out - static_cast<std::uint8_t*>(pipe->packed_buffer));
    return EXR_ERR_SUCCESS;
  }

  // Stands in for the library's write routine, so that only this last step is serialized while
  // packing and compressing run in parallel. encoding_user_data and defaultWrite must be set
  // before the pipeline runs.
  static exr_result_t lockedWrite(exr_encode_pipeline_t* pipe) {
    auto* encoder = static_cast<TiledExrFile::Encoder*>(pipe->encoding_user_data);
    std::lock_guard<std::mutex> lock(encoder->file->writing);
    return encoder->defaultWrite(pipe);
  }
};

TiledExrFile::TiledExrFile(TargetFile& file, int width, int height, int tile, Imf::Compression compression,
                           const std::vector<Channel>& list, int encoderCount)
    : target(file),
      tileSize(tile),
      zip(compression == Imf::ZIP_COMPRESSION || compression == Imf::ZIPS_COMPRESSION),
      channels(list) {
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = &TiledExrFileAccess::error;
  init.user_data = this;
  init.write_fn = &TiledExrFileAccess::write;
  // The data goes through write_fn into the TargetFile, which has a temporary file already, so the
  // library is told not to use another.
  exr_result_t rv = exr_start_write(&context, target.Target().c_str(), EXR_WRITE_FILE_DIRECTLY, &init);
  if (rv != EXR_ERR_SUCCESS) {
    context = nullptr;
    fail("cannot start the file", rv);
  }
  int part = 0;
  exr_attr_box2i_t window{};  // (0, 0) to (width - 1, height - 1)
  window.max.x = width - 1;
  window.max.y = height - 1;
  const exr_attr_v2f_t centre{};  // (0, 0)
  if ((rv = exr_add_part(context, nullptr, EXR_STORAGE_TILED, &part)) ||
      (rv = exr_initialize_required_attr(context, part, &window, &window, 1.0f, &centre, 1.0f, EXR_LINEORDER_RANDOM_Y,
                                          coreCompression(compression))) ||
      (rv = exr_set_tile_descriptor(context, part, static_cast<uint32_t>(tile), static_cast<uint32_t>(tile),
                                    EXR_TILE_MIPMAP_LEVELS, EXR_TILE_ROUND_UP)))
    fail("cannot describe the file", rv);
  for (const Channel& c : channels)
    if ((rv = exr_add_channel(context, part, c.name.c_str(), corePixelType(c.type), EXR_PERCEPTUALLY_LOGARITHMIC, 1, 1)))
      fail("cannot add channel " + c.name, rv);
  if ((rv = exr_write_header(context))) fail("cannot write the header", rv);

  int32_t levelsX = 0, levelsY = 0;
  if ((rv = exr_get_tile_levels(context, 0, &levelsX, &levelsY))) fail("cannot count the levels", rv);
  for (int level = 0; level < levelsX; ++level) {
    int32_t w = 0, h = 0;
    if ((rv = exr_get_level_sizes(context, 0, level, level, &w, &h))) fail("cannot size the levels", rv);
    // Tile counts round up, so a partial tile at the edge counts: 1000 pixels in tiles of 64 give
    // (1000 + 63) / 64 = 16.
    levels.push_back({w, h, (w + tile - 1) / tile, (h + tile - 1) / tile});
  }
  // The library keeps the channels sorted by name, not in the order given, and a chunk's lines
  // must follow that order. Channels given as R, G, B come back as B, G, R, which makes fileOrder
  // 2, 1, 0.
  const exr_attr_chlist_t* written = nullptr;
  if ((rv = exr_get_channels(context, 0, &written))) fail("cannot list the channels", rv);
  for (int i = 0; i < written->num_channels; ++i) {
    const std::string name(written->entries[i].name.str, static_cast<std::size_t>(written->entries[i].name.length));
    auto at = std::find_if(channels.begin(), channels.end(), [&](const Channel& c) { return c.name == name; });
    if (at == channels.end()) throw std::logic_error("the file holds a channel it was not given: " + name);
    fileOrder.push_back(static_cast<std::size_t>(at - channels.begin()));
  }

  std::size_t pixelBytes = 0;
  for (const Channel& c : channels) pixelBytes += bytesOf(c.type);
  // The size of a full tile, the largest an encoder packs; edge tiles use the front of the
  // buffers. Three half channels in tiles of 64 need 6 * 64 * 64 = 24576 bytes.
  const std::size_t tileBytes = pixelBytes * static_cast<std::size_t>(tile) * static_cast<std::size_t>(tile);
  for (int e = 0; e < std::max(encoderCount, 1); ++e) {
    auto encoder = std::make_unique<Encoder>();
    encoder->file = this;
    encoder->packed.resize(tileBytes);
    if (zip) {
      encoder->deflate = libdeflate_alloc_compressor(kDeflateLevel);
      if (!encoder->deflate) throw std::bad_alloc();
      encoder->scratch.resize(tileBytes);
      encoder->compressed.resize(tileBytes);
    }
    encoders.push_back(std::move(encoder));
  }
}

TiledExrFile::~TiledExrFile() {
  // Encoders first, as their pipelines still need the context. After Finish both are gone and
  // nothing is left to do here.
  encoders.clear();
  if (context) exr_finish(&context);
}

// Picks the cause in this order: the TargetFile's own failure, the first message the library
// reported, the library's standard text for the code. It takes errorLock but not writing, so it
// may be called with writing held, as WriteTile does.
void TiledExrFile::fail(const std::string& what, exr_result_t code) {
  std::string detail;
  {
    std::lock_guard<std::mutex> lock(errorLock);
    detail = lastError;
  }
  if (target.Failed()) detail = target.Failure();
  if (detail.empty()) detail = exr_get_default_error_message(code);
  throw std::runtime_error(target.Target() + ": " + what + ": " + detail);
}

Imath::Box2i TiledExrFile::dataWindowForLevel(int level) const {
  const Level& l = levels[static_cast<std::size_t>(level)];
  return Imath::Box2i({0, 0}, {l.width - 1, l.height - 1});
}

Imath::Box2i TiledExrFile::dataWindowForTile(int tileX, int tileY, int level) const {
  const Level& l = levels[static_cast<std::size_t>(level)];
  const int x0 = tileX * tileSize, y0 = tileY * tileSize;
  // Both corners are inclusive and cut off at the level's edge. With tiles of 64 in a level 100
  // wide, tile 1 runs from 64 to min(128, 100) - 1 = 99 and is 36 pixels wide.
  return Imath::Box2i({x0, y0}, {std::min(x0 + tileSize, l.width) - 1, std::min(y0 + tileSize, l.height) - 1});
}

void TiledExrFile::WriteTile(int index, int tileX, int tileY, int level, const std::vector<Plane>& planes) {
  // at throws for an index without an encoder, which after Finish means every index, since Finish
  // clears them.
  Encoder& encoder = *encoders.at(static_cast<std::size_t>(index));
  exr_chunk_info_t chunk{};
  exr_result_t rv = exr_write_tile_chunk_info(context, 0, tileX, tileY, level, level, &chunk);
  auto failTile = [&](const char* what) {
    fail(std::string(what) + " tile (" + std::to_string(tileX) + ", " + std::to_string(tileY) + ") of level " +
             std::to_string(level),
         rv);
  };
  if (rv) failTile("cannot place");
  // The library sizes edge tiles of the coarser levels by the full-resolution window;
  // the tile's true size comes from its own level.
  const Imath::Box2i window = dataWindowForTile(tileX, tileY, level);
  chunk.width = window.max.x - window.min.x + 1;
  chunk.height = window.max.y - window.min.y + 1;
  std::size_t pixelBytes = 0;
  for (const Channel& c : channels) pixelBytes += bytesOf(c.type);
  chunk.unpacked_size = pixelBytes * static_cast<std::uint64_t>(chunk.width) * static_cast<std::uint64_t>(chunk.height);
  // A chunk as large as the raw tile is read as uncompressed, whatever the file's method.
  // The library's B44 mis-encodes tiles under 4 pixels wide and high, which gain nothing
  // from it anyway: those are stored raw.
  const bool blocks = chunk.compression == EXR_COMPRESSION_B44 || chunk.compression == EXR_COMPRESSION_B44A;
  const bool raw = chunk.compression == EXR_COMPRESSION_NONE || (blocks && (chunk.width < 4 || chunk.height < 4));
  if (zip || raw) {
    // Packed, compressed and written here, without the library's pipeline.
    std::uint8_t* out = encoder.packed.data();
    const std::size_t x0 = static_cast<std::size_t>(tileX) * static_cast<std::size_t>(tileSize);
    for (int y = 0; y < chunk.height; ++y)
      for (std::size_t c : fileOrder) {
        // planes and channels are indexed in the caller's order while the loop follows the file's.
        // x0 * size skips the tiles to the left: with tiles of 64, tile 2 starts 128 samples, or
        // 256 bytes of half, into the line.
        const std::size_t size = bytesOf(channels[c].type);
        const std::size_t n = static_cast<std::size_t>(chunk.width) * size;
        std::memcpy(out, static_cast<const std::uint8_t*>(planes[c].origin) + static_cast<std::size_t>(y) * planes[c].lineBytes + x0 * size, n);
        out += n;
      }
    const std::size_t packedBytes = static_cast<std::size_t>(out - encoder.packed.data());
    const void* data = encoder.packed.data();
    std::size_t bytes = packedBytes;
    if (zip) {
      // Stored raw unless compressing makes it smaller.
      const std::size_t packedSize = zipTile(encoder.deflate, encoder.packed.data(), packedBytes, encoder.scratch.data(),
                                             encoder.compressed.data(), packedBytes - 1);
      // The compressor returns 0 when the stream does not fit the room of packedBytes - 1. A
      // compressed chunk is therefore strictly smaller than the raw one, and a reader can tell the
      // two apart by size.
      if (packedSize > 0) {
        data = encoder.compressed.data();
        bytes = packedSize;
      }
    }
    std::lock_guard<std::mutex> lock(writing);
    rv = exr_write_tile_chunk(context, 0, tileX, tileY, level, level, data, bytes);
    if (rv) failTile("cannot write");
    return;
  }

  // The library's own compressors for the other methods, fed by our packing.
  exr_encode_pipeline_t& pipe = encoder.pipe;
  if (!encoder.pipeReady) {
    rv = exr_encoding_initialize(context, 0, &chunk, &pipe);
    if (rv) failTile("cannot start encoding");
    encoder.pipeReady = true;
  } else {
    rv = exr_encoding_update(context, 0, &chunk, &pipe);
    if (rv) failTile("cannot encode");
  }
  const std::size_t x0 = static_cast<std::size_t>(tileX) * static_cast<std::size_t>(tileSize);
  for (int c = 0; c < pipe.channel_count; ++c) {
    const std::size_t mine = fileOrder[static_cast<std::size_t>(c)];
    exr_coding_channel_info_t& ch = pipe.channels[c];
    const std::size_t size = bytesOf(channels[mine].type);
    ch.encode_from_ptr = static_cast<const std::uint8_t*>(planes[mine].origin) + x0 * size;
    ch.user_bytes_per_element = static_cast<int16_t>(size);
    ch.user_data_type = static_cast<uint16_t>(corePixelType(channels[mine].type));
    ch.user_pixel_stride = static_cast<int32_t>(size);
    ch.user_line_stride = static_cast<int32_t>(planes[mine].lineBytes);
  }
  rv = exr_encoding_choose_default_routines(context, 0, &pipe);
  if (rv) failTile("cannot encode");
  pipe.convert_and_pack_fn = &TiledExrFileAccess::pack;
  // Saved after the default routines were chosen and before the replacement: taken one line later
  // it would be lockedWrite itself, which would then call itself with the lock held.
  encoder.defaultWrite = pipe.write_fn;
  pipe.write_fn = &TiledExrFileAccess::lockedWrite;
  pipe.encoding_user_data = &encoder;
  // The encoder's buffer is only lent to the pipeline; ~Encoder takes it back before the pipeline
  // is destroyed.
  pipe.packed_buffer = encoder.packed.data();
  pipe.packed_alloc_size = encoder.packed.size();
  rv = exr_encoding_run(context, 0, &pipe);
  if (rv) failTile("cannot write");
}

void TiledExrFile::Finish() {
  if (finished) throw std::logic_error("the file was finished already");
  finished = true;
  encoders.clear();
  const exr_result_t rv = exr_finish(&context);
  context = nullptr;
  // An earlier failed write counts even when exr_finish reports success; fail then takes its text
  // from the TargetFile and not from rv.
  if (rv != EXR_ERR_SUCCESS || target.Failed()) fail("cannot finish the file", rv);
}
