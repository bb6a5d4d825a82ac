// A tiled, mip-mapped OpenEXR file being written through OpenEXR's core library into a
// TargetFile: the header of a single-part tiled file (data and display window (0, 0) to
// (W - 1, H - 1), pixel aspect 1, screen window centre (0, 0) and width 1, RANDOM_Y,
// the compression, square tiles of T with MIPMAP_LEVELS and ROUND_UP, the channels) and
// its tiles, each encoded and written whole.
//
// Tiles are encoded by a fixed set of encoders, one per worker: WriteTile may run on
// several threads at once as long as each uses its own encoder index. ZIP and ZIPS tiles
// are compressed by the encoder's own libdeflate compressor (made once, reused for every
// tile: no compressor state is allocated per tile) into the standard ZIP layout that every
// OpenEXR reader reads; the other compressions use the library's own. Chunks reach the
// file one at a time.
#pragma once
#include <Imath/ImathBox.h>
#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/openexr.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/TargetFile.h"
#include "core/Pixel.h"

class TiledExrFile {
 public:
  struct Channel {
    std::string name;
    Pixel::Type type;  // Half, Float or Int (UINT in the file)
  };
  // One channel's samples of the tile row being written: the address of the level pixel
  // at the row's first column and first line, and the bytes from one line to the next.
  struct Plane {
    const void* origin;
    std::size_t lineBytes;
  };

  // Writes the header. Throws std::runtime_error naming the target on any failure.
  TiledExrFile(TargetFile& target, int width, int height, int tileSize, Imf::Compression compression,
               const std::vector<Channel>& channels, int encoders);
  // Ends the library's context; a file not finished is left to the TargetFile to drop.
  ~TiledExrFile();
  TiledExrFile(const TiledExrFile&) = delete;
  TiledExrFile& operator=(const TiledExrFile&) = delete;

  int numLevels() const { return static_cast<int>(levels.size()); }
  int numXTiles(int level) const { return levels[static_cast<std::size_t>(level)].xTiles; }
  int numYTiles(int level) const { return levels[static_cast<std::size_t>(level)].yTiles; }
  Imath::Box2i dataWindowForLevel(int level) const;
  Imath::Box2i dataWindowForTile(int tileX, int tileY, int level) const;
  int encoderCount() const { return static_cast<int>(encoders.size()); }

  // Encodes tile (tileX, tileY) of the level from the planes (one per channel, in the
  // order given at construction; each plane's origin is the tile row's pixel (0, tile
  // row's first line), so the tile starts tileX x T samples into it) and writes it.
  // Throws std::runtime_error naming the target and the tile.
  void WriteTile(int encoder, int tileX, int tileY, int level, const std::vector<Plane>& planes);
  // Writes the tile offset table and ends the context; throws when that or anything
  // before failed. The TargetFile is then to be committed.
  void Finish();

  struct Encoder;

 private:
  struct Level {
    int width, height, xTiles, yTiles;
  };

  [[noreturn]] void fail(const std::string& what, exr_result_t code);

  TargetFile& target;
  exr_context_t context = nullptr;
  int tileSize;
  bool zip;
  std::vector<Level> levels;
  std::vector<Channel> channels;
  // For each channel in the file's (name) order: its index in `channels`.
  std::vector<std::size_t> fileOrder;
  std::vector<std::unique_ptr<Encoder>> encoders;
  std::mutex writing;
  std::mutex errorLock;
  std::string lastError;
  bool finished = false;

  friend struct TiledExrFileAccess;
};
