#include "core/EXRProvider.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfTestFile.h>
#include <ImfThreading.h>
#include <ImfTiledInputFile.h>
#include <openexr.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ExrHeaderCheck.h"
#include "core/SimpleImage.h"
#include "core/SourceFile.h"
#include "core/ZipChunk.h"

namespace {

// The opened file and the library's reader over it, when the file is one the core
// takes: a regular, complete, single-part, flat, tiled OpenEXR file with mip-mapped
// levels; otherwise all null.
struct OpenedFile {
  std::shared_ptr<SourceFile> file;
  std::unique_ptr<SourceFileStream> stream;
  std::unique_ptr<Imf::TiledInputFile> tiled;
};

OpenedFile openAccepted(const std::string& path) {
  OpenedFile opened;
  std::shared_ptr<SourceFile> file = SourceFile::Open(path);
  if (!file) return opened;
  // Before the library reads anything it would size by the header.
  exrcheck::CheckHeaders(*file, exrcheck::kMaxTileEdge, false);
  bool tiled = false, deep = false, multiPart = false;
  {
    SourceFileStream probe(file);
    if (!Imf::isOpenExrFile(probe, tiled, deep, multiPart)) return opened;
  }
  // Deep and multi-part files pass the tiled test but cannot be read as one tiled image.
  if (!tiled || deep || multiPart) return opened;
  auto stream = std::make_unique<SourceFileStream>(file);
  auto reader = std::make_unique<Imf::TiledInputFile>(*stream, Imf::globalThreadCount());
  if (reader->header().tileDescription().mode != Imf::MIPMAP_LEVELS || !reader->isComplete()) return opened;
  opened.file = std::move(file);
  opened.stream = std::move(stream);
  opened.tiled = std::move(reader);
  return opened;
}

// The file's pixel type for a store, or false for a store the file cannot fill.
bool slicePixelType(const BaseImageChannel& store, Imf::PixelType& type, std::size_t& xStride) {
  switch (store.GetType()) {
    case Pixel::Half: type = Imf::HALF; xStride = 2; return true;
    case Pixel::Float: type = Imf::FLOAT; xStride = 4; return true;
    case Pixel::Int: type = Imf::UINT; xStride = 4; return true;
    default: return false;
  }
}

// One slice per channel of the tile that has a store the file can fill, in tile
// coordinates: the tile's top-left pixel lands on sample (0, 0).
Imf::FrameBuffer frameBufferFor(const ChannelList& channels, const SimpleImage& image) {
  Imf::FrameBuffer frameBuffer;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const ImageChannel* channel = image.GetChannel(static_cast<int>(i));
    const BaseImageChannel* store = channel ? channel->GetStore() : nullptr;
    Imf::PixelType type;
    std::size_t xStride = 0;
    if (!channels[i] || !store || !slicePixelType(*store, type, xStride)) continue;
    const std::size_t yStride = xStride * static_cast<std::size_t>(store->GetWidth());
    frameBuffer.insert(channels[i]->GetName(), Imf::Slice(type, static_cast<char*>(store->storage(0, 0)), xStride,
                                                          yStride, 1, 1, 0.0, true, true));
  }
  return frameBuffer;
}

// The core context's last error message on this thread (it reports on the thread that
// caused the error).
thread_local std::string coreError;

void onCoreError(exr_const_context_t, exr_result_t, const char* message) { coreError = message ? message : ""; }

std::int64_t coreRead(exr_const_context_t, void* file, void* buffer, std::uint64_t size, std::uint64_t offset,
                      exr_stream_error_func_ptr_t) {
  return static_cast<const SourceFile*>(file)->ReadAt(buffer, size, offset);
}

std::int64_t coreSize(exr_const_context_t, void* file) { return static_cast<const SourceFile*>(file)->Size(); }

// Throws the core's message for a failed step.
void check(exr_result_t result, const char* step) {
  if (result == EXR_ERR_SUCCESS) return;
  std::string message = coreError.empty() ? exr_get_error_code_as_string(result) : coreError;
  coreError.clear();
  throw std::runtime_error(std::string(step) + ": " + message);
}

// The core context over the opened file, or null when the core cannot read it.
exr_context_t startCore(const std::shared_ptr<SourceFile>& file) {
  exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
  init.error_handler_fn = onCoreError;
  init.user_data = file.get();
  init.read_fn = coreRead;
  init.size_fn = coreSize;
  // Damaged chunks are errors, not guesses: the file was found complete when opened.
  init.flags = EXR_CONTEXT_FLAG_DISABLE_CHUNK_RECONSTRUCTION;
  exr_context_t context = nullptr;
  if (exr_start_read(&context, file->Path().c_str(), &init) != EXR_ERR_SUCCESS) {
    coreError.clear();
    if (context) exr_finish(&context);
    return nullptr;
  }
  return context;
}

bool coreDecodes(Imf::Compression compression) {
  switch (compression) {
    case Imf::NO_COMPRESSION:
    case Imf::RLE_COMPRESSION:
    case Imf::ZIPS_COMPRESSION:
    case Imf::ZIP_COMPRESSION:
    case Imf::PIZ_COMPRESSION:
    case Imf::PXR24_COMPRESSION: return true;
    default: return false;
  }
}

// The decode pipeline's decompress step for ZIP and ZIPS chunks, through DecodeZipChunk
// into a buffer of this thread (handed back before the pipeline is destroyed).
exr_result_t decompressZip(exr_decode_pipeline_t* decode) {
  thread_local std::vector<std::uint8_t> unpacked;
  const std::size_t size = decode->chunk.unpacked_size;
  if (!decode->unpacked_buffer || decode->unpacked_alloc_size < size) {
    try {
      unpacked.resize(size);
    } catch (const std::bad_alloc&) {
      return EXR_ERR_OUT_OF_MEMORY;
    }
    decode->unpacked_buffer = unpacked.data();
    decode->unpacked_alloc_size = 0;  // not the pipeline's to free
  }
  return DecodeZipChunk(decode->packed_buffer, decode->chunk.packed_size, decode->unpacked_buffer, size)
             ? EXR_ERR_SUCCESS
             : EXR_ERR_CORRUPT_CHUNK;
}

// The decode step's pixel type and size for a store, or false for one the file cannot fill.
bool corePixelType(const BaseImageChannel& store, std::uint16_t& type, std::int16_t& bytes) {
  switch (store.GetType()) {
    case Pixel::Half: type = EXR_PIXEL_HALF; bytes = 2; return true;
    case Pixel::Float: type = EXR_PIXEL_FLOAT; bytes = 4; return true;
    case Pixel::Int: type = EXR_PIXEL_UINT; bytes = 4; return true;
    default: return false;
  }
}

// Layer and channel name of a full channel name: split at the last "." unless that is
// the first or last character.
std::pair<std::string, std::string> splitChannelName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {"(none)", name};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

EXRProvider::EXRProvider(std::string path) {
  typeName_ = "OpenEXR";
  Open(std::move(path));
}

EXRProvider::~EXRProvider() {
  if (core_) exr_finish(&core_);
}

bool EXRProvider::Accept(std::string path) { return openAccepted(path).tiled != nullptr; }

bool EXRProvider::Open(std::string path) {
  if (core_) exr_finish(&core_);
  file_.reset();
  stream_.reset();
  source_.reset();
  OpenedFile opened = openAccepted(path);
  if (!opened.tiled) return false;  // gone, changed, or no longer complete since Accept
  // The core library of this OpenEXR release decodes some partial B44 and B44A tiles
  // wrongly and now and then fails on DWA tiles; the compressions it decodes as the tiled
  // reader does, bit for bit (tested), go through it, the others through the tiled
  // reader, a tile at a time.
  exr_context_t core = nullptr;
  if (coreDecodes(opened.tiled->header().compression())) {
    core = startCore(opened.file);
    if (!core) return false;
  }
  Imf::TiledInputFile* file = opened.tiled.get();

  const Imf::Header header = file->header();
  const Imath::Box2i window = header.dataWindow();
  width_ = window.isEmpty() ? 1 : window.max.x - window.min.x + 1;
  height_ = window.isEmpty() ? 1 : window.max.y - window.min.y + 1;
  levelCount_ = file->numLevels();
  tileWidth_ = static_cast<std::int32_t>(file->tileXSize());
  tileHeight_ = static_cast<std::int32_t>(file->tileYSize());
  const Imf::ChannelList fileChannels = header.channels();

  ClearChannels();
  clearChannelList();
  std::map<std::string, std::map<std::string, int>> layers;
  int number = 0;
  for (auto it = fileChannels.begin(); it != fileChannels.end(); ++it, ++number) {
    Pixel::Type type = Pixel::None;
    switch (it.channel().type) {
      case Imf::HALF: type = Pixel::Half; break;
      case Imf::FLOAT: type = Pixel::Float; break;
      case Imf::UINT: type = Pixel::Int; break;
      default: break;
    }
    pixelFormat_ = type;
    channels_.reserve(channels_.size() + 1);
    channels_.push_back(std::make_unique<NamedImageChannel>(it.name(), type, 1, 1).release());
    auto [layer, channel] = splitChannelName(it.name());
    layers[layer][channel] = number;
  }
  for (const auto& [layer, channels] : layers) initLayers(layer, channels);

  source_ = std::move(opened.file);
  stream_ = std::move(opened.stream);
  file_ = std::move(opened.tiled);
  core_ = core;
  SetFileName(std::move(path));
  return true;
}

void EXRProvider::initLayers(const std::string& layer, const std::map<std::string, int>& channels) {
  const auto find = [&](const char* name) {
    const auto it = channels.find(name);
    return it == channels.end() ? -1 : it->second;
  };
  const int r = find("R"), g = find("G"), b = find("B"), a = find("A");
  if (r >= 0 && g >= 0 && b >= 0) {
    const int rgba[] = {r, g, b, a};
    if (a >= 0) groupLayers_.addChannelGroup(new ChannelGroup("RGBA", 4, rgba, ChannelGroup::Plain), layer);
    colourLayers_.addChannelGroup(new ChannelGroup("Colour", 3, rgba, ChannelGroup::Plain), layer);
    groupLayers_.addChannelGroup(new ChannelGroup("RGB", 3, rgba, ChannelGroup::Plain), layer);
    groupLayers_.addChannelGroup(new ChannelGroup("Average", 3, rgba, ChannelGroup::Average), layer);
    groupLayers_.addChannelGroup(new ChannelGroup("Luminance", 3, rgba, ChannelGroup::Luminance), layer);
  }
  for (const auto& [name, number] : channels) {
    groupLayers_.addChannelGroup(new ChannelGroup(name, number, ChannelGroup::Plain), layer);
    if (name != "R" && name != "G" && name != "B")
      colourLayers_.addChannelGroup(new ChannelGroup(name, number, ChannelGroup::Plain), layer);
  }
}

bool EXRProvider::ReadTile(SimpleImage* tile, int tileX, int tileY, int level) {
  if (!file_ || !tile) return false;
  if (!core_) {
    const Imf::FrameBuffer frameBuffer = frameBufferFor(channels_, *tile);
    krv::ScopedLock lock(providerLock());
    file_->setFrameBuffer(frameBuffer);
    file_->readTile(tileX, tileY, level);
    return true;
  }
  exr_chunk_info_t chunk;
  check(exr_read_tile_chunk_info(core_, 0, tileX, tileY, level, level, &chunk), "reading the tile's place");
  exr_decode_pipeline_t decoder{};  // all zero, as EXR_DECODE_PIPELINE_INITIALIZER
  struct Pipeline {
    exr_context_t context;
    exr_decode_pipeline_t& decoder;
    ~Pipeline() {
      if (decoder.unpacked_buffer && decoder.unpacked_alloc_size == 0) decoder.unpacked_buffer = nullptr;  // ours
      exr_decoding_destroy(context, &decoder);
    }
  } pipeline{core_, decoder};
  check(exr_decoding_initialize(core_, 0, &chunk, &decoder), "preparing the decode");
  // The decoder's channels come in the file's order, which is the channel list's.
  for (int c = 0; c < decoder.channel_count; ++c) {
    exr_coding_channel_info_t& out = decoder.channels[c];
    out.decode_to_ptr = nullptr;
    if (c >= static_cast<int>(channels_.size()) || channels_[static_cast<std::size_t>(c)]->GetName() != out.channel_name)
      continue;
    const ImageChannel* channel = tile->GetChannel(c);
    BaseImageChannel* store = channel ? channel->GetStore() : nullptr;
    std::uint16_t type = 0;
    std::int16_t bytes = 0;
    if (!store || !corePixelType(*store, type, bytes) || out.width > store->GetWidth() ||
        out.height > store->GetHeight())
      continue;
    out.decode_to_ptr = static_cast<std::uint8_t*>(store->storage(0, 0));
    out.user_data_type = type;
    out.user_bytes_per_element = bytes;
    out.user_pixel_stride = bytes;
    out.user_line_stride = bytes * store->GetWidth();
  }
  check(exr_decoding_choose_default_routines(core_, 0, &decoder), "choosing the decode");
  if (decoder.decompress_fn && (chunk.compression == EXR_COMPRESSION_ZIP || chunk.compression == EXR_COMPRESSION_ZIPS))
    decoder.decompress_fn = decompressZip;
  check(exr_decoding_run(core_, 0, &decoder), "decoding");
  return true;
}

bool EXRProvider::ReadPixmap(float* pixels, int width, int height) {
  if (!file_) return false;
  if (width <= 0 || height <= 0) return true;
  int level = 0;
  for (int l = levelCount_ - 1; l >= 1; --l) {
    if (file_->levelWidth(l) > width && file_->levelHeight(l) > height) {
      level = l;
      break;
    }
  }
  const int levelWidth = file_->levelWidth(level);
  const int levelHeight = file_->levelHeight(level);
  const int tileWidth = GetTileWidth(), tileHeight = GetTileHeight();
  if (tileWidth < 1 || tileHeight < 1) return false;

  // Nearest sample; the min only guards against rounding onto the level's edge.
  const float rx = static_cast<float>(levelWidth) / static_cast<float>(width);
  const float ry = static_cast<float>(levelHeight) / static_cast<float>(height);
  std::vector<int> sourceX(static_cast<std::size_t>(width)), sourceY(static_cast<std::size_t>(height));
  for (int x = 0; x < width; ++x)
    sourceX[static_cast<std::size_t>(x)] = std::min(static_cast<int>(static_cast<float>(x) * rx), levelWidth - 1);
  for (int y = 0; y < height; ++y)
    sourceY[static_cast<std::size_t>(y)] = std::min(static_cast<int>(static_cast<float>(y) * ry), levelHeight - 1);

  // Only the tiles holding a sampled texel are read, one at a time into one tile's
  // picture: a strip too thin for any reduced level (a million texels by 32) costs one
  // tile of memory and a tile per thumbnail column, not its whole level. The source
  // positions grow with x and y, so the pixels of one tile form one run of rows and one
  // run of columns.
  SimpleImage tile(std::min(tileWidth, levelWidth), std::min(tileHeight, levelHeight));
  tile.CopyChannelSetup(channels_);
  const int bands = GetNumChannels();
  for (int y0 = 0; y0 < height;) {
    const int tileY = sourceY[static_cast<std::size_t>(y0)] / tileHeight;
    int y1 = y0 + 1;
    while (y1 < height && sourceY[static_cast<std::size_t>(y1)] / tileHeight == tileY) ++y1;
    for (int x0 = 0; x0 < width;) {
      const int tileX = sourceX[static_cast<std::size_t>(x0)] / tileWidth;
      int x1 = x0 + 1;
      while (x1 < width && sourceX[static_cast<std::size_t>(x1)] / tileWidth == tileX) ++x1;
      ReadTile(&tile, tileX, tileY, level);
      for (int y = y0; y < y1; ++y) {
        const int localY = sourceY[static_cast<std::size_t>(y)] - tileY * tileHeight;
        float* out = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0)) *
                                  static_cast<std::size_t>(bands);
        for (int x = x0; x < x1; ++x) {
          const int localX = sourceX[static_cast<std::size_t>(x)] - tileX * tileWidth;
          for (int c = 0; c < bands; ++c, ++out) {
            const BaseImageChannel* store = tile.channelAt(c)->GetStore();
            *out = 0.0f;
            if (store) store->ReadPixel(*out, localX, localY);
          }
        }
      }
      x0 = x1;
    }
    y0 = y1;
  }
  return true;
}

int EXRProvider::GetNumTilesX(int level) const { return file_ ? file_->numXTiles(level) : 0; }
int EXRProvider::GetNumTilesY(int level) const { return file_ ? file_->numYTiles(level) : 0; }
int EXRProvider::GetTileWidth() const { return file_ ? static_cast<int>(file_->tileXSize()) : tileWidth_; }
int EXRProvider::GetTileHeight() const { return file_ ? static_cast<int>(file_->tileYSize()) : tileHeight_; }
int EXRProvider::GetLevelWidth(int level) const { return file_ ? file_->levelWidth(level) : ImageProvider::GetLevelWidth(level); }
int EXRProvider::GetLevelHeight(int level) const {
  return file_ ? file_->levelHeight(level) : ImageProvider::GetLevelHeight(level);
}
