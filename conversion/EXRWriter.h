// The tiled, mip-mapped OpenEXR writer: turns a source delivered band by band into a file
// of T x T tiles with every level down to 1 x 1 (level L is ceil(W / 2^L) x ceil(H / 2^L)).
// It never holds more than two bands of T source rows and, per level, one row of tiles.
// Every level is filtered straight from the full-resolution rows with a kernel of 2^L taps
// per axis, in the light domain of the source and target gammas: level pixel (x, y) of
// level L draws on source columns 2^L x .. 2^L x + 2^L - 1 and rows alike, the last source
// column and row standing in for those beyond the edge.
//
// Threads: for each band one EXRTileSetTask per level runs on a local pool of one thread
// per processor while a ReadSourceTask on OpenEXR's global pool (twice the processor count)
// reads the next band; then the calling thread hands every finished row of tiles to the
// same pool, whose tasks encode its tiles (each task with an encoder of its own, taking
// the next tile from a shared counter) while the read-ahead goes on, reports progress and
// checks for a stop between bands. No locks but the file's one around writing a chunk: a
// level task writes only its own tile set and reads only the current band; the read-ahead
// writes only the other band; encoders only read tile sets. Task failures are carried
// back and rethrown on the calling thread after the band.
//
// The file (TiledExrFile over a TargetFile) takes the target's name only once every tile
// and the offset table are written and the close succeeded; a failure or a stop leaves
// an earlier file of that name as it was.
//
// Output channel types: UINT for Pixel::Int sources, FLOAT for Pixel::Float, HALF for the
// rest. Integer channels keep their values: level 0 is copied, coarser levels are weighted
// averages rounded to the nearest integer; no gamma applies to them. Half and float levels
// are summed in float in linear light and encoded to the target gamma once, when a tile
// row is written.
#pragma once
#include <OpenEXR/IlmThreadPool.h>
#include <OpenEXR/ImfCompression.h>
#include <Imath/ImathBox.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "conversion/ConversionWriter.h"
#include "conversion/TargetFile.h"
#include "conversion/TiledExrFile.h"

// The level kernel: 0 box, 1 distance (outer taps weigh more), 2 gaussian of about one
// source pixel at every level; any other value gives box weights.
enum ExrFilterMode : std::int32_t {
  EXR_FILTER_BOX = 0,
  EXR_FILTER_DISTANCE = 1,
  EXR_FILTER_GAUSSIAN = 2,
};

// Tile edge by tile-size index.
inline constexpr std::array<int, 5> TileSizeInt{32, 64, 128, 256, 512};
// Compression by compression index (OpenEXR's own numbering).
inline constexpr std::array<Imf::Compression, 8> EXR_CompModes{
    Imf::NO_COMPRESSION,   Imf::RLE_COMPRESSION,   Imf::ZIPS_COMPRESSION, Imf::ZIP_COMPRESSION,
    Imf::PIZ_COMPRESSION,  Imf::PXR24_COMPRESSION, Imf::B44_COMPRESSION,  Imf::B44A_COMPRESSION};

// The normalised one-dimensional kernel of level L >= 1: 2^L weights summing to 1, in
// single precision. With d_i = |i + 0.5 - n/2| the raw weights are 1 (box), d_i / n
// (distance) or max(exp(-2 d_i^2) - exp(-2 n^2), 0) (gaussian).
std::vector<float> LevelKernel(ExrFilterMode mode, int level);

// Weight of source row y at a level with this kernel: kernel[y mod n], except that the
// source's last row (H - 1) also carries the weights of the rows below it up to the end
// of its level row.
float LevelRowWeight(const float* kernel, int taps, std::int64_t y, std::int64_t height);

// The most working memory a conversion may need: the file's tile offset table, the two
// band buffers, every level's row of tiles (with its sums) and the tile encoders' buffers.
// A larger source is refused before any file is made; 8 GiB lets a 2^20 x 2^20 RGBA
// picture convert at tile 64.
inline constexpr double kWriterMemoryBudget = 8.0 * 1024 * 1024 * 1024;

// That working memory in bytes for a width x height source whose channels (one entry per
// output channel) take the given bytes per source sample, at tile edge T, with this many
// tile encoders.
struct WriterChannelCost {
  int sourceBytes;
  Pixel::Type output;
};
double WriterWorkingMemory(std::int64_t width, std::int64_t height, int tileSize,
                           const std::vector<WriterChannelCost>& channels, int encoders);

// Progress counted for the band starting at row y: (min(y + T, H) div q) - (y div q) with
// q = max(T / 4, 1); over all bands H div q.
unsigned BandProgress(std::int64_t y, int tileSize, std::int64_t height);
unsigned ProgressQuantum(int tileSize);

// x^g with the sign kept, so that negative samples survive a gamma without turning NaN.
float SignedPow(float x, double g);

class EXRWriter;

// One resolution level's row of tiles being filled: the level width x the height of the
// tile row. Used only by the writer and its tasks; AddNextScanline runs on a worker,
// everything else on the calling thread.
class EXRTileSet : public Image {
 public:
  EXRTileSet(EXRWriter* writer, int level, float sourceGamma, float targetGamma);
  // Writes nothing: the writer flushes every pending tile row itself, and after a failure
  // or a stop nothing more is written.
  ~EXRTileSet() override = default;

  // Adds the band whose first row is source row firstRow; true when the band completed
  // the tile row.
  bool AddNextScanline(int firstRow, Image& band);
  // Writes the tile row when it is complete or when forced, then clears the buffer. A
  // failed write still moves on to the next tile row (the buffer never holds more rows
  // than its own tile row) and is then rethrown.
  void FlushToFile(bool force);
  // Every sample 0.
  void Clear() override;

  int GetLevel() const { return level; }
  int GetTileRow() const { return tileRow; }

 private:
  // How one buffer channel gathers its samples: a float channel sums in place; a half
  // channel sums in float beside it and is rounded to half when written (summing in half
  // would lose the small contributions of a deep level's many rows); an integer channel is
  // copied at level 0 and summed in double at coarser levels.
  enum class Gather { Direct, ViaFloat, IntCopy, IntAverage };
  struct Plan {
    Gather gather = Gather::Direct;
    std::vector<float> sums;
    std::vector<double> wideSums;
  };

  void startTileRow();
  void finishSamples();

  EXRWriter* writer;
  std::unique_ptr<float[]> weights;
  std::int32_t level;
  std::int32_t tileRow = 0;
  bool dirty = false;
  bool rowComplete = false;
  Imath::Box2i levelWindow;
  Imath::Box2i tileWindow;
  float sourceGamma;
  float targetGamma;
  float invTargetGamma;
  std::int32_t scale;

  std::vector<Plan> plans;
  // The kernel's non-zero taps; the kernel in double, the sums of its taps from k to the
  // end, and its whole sum, for the integer averages.
  int firstTap = 0;
  int lastTap = 0;
  std::vector<double> wideWeights;
  std::vector<double> tailWeights;
  double tapSum = 1.0;
  // Whether samples are taken to linear light when added, and encoded when written.
  bool decode = false;
  bool encode = false;
};

// Where worker tasks leave their failures. A task's last act bumps `finished` (release);
// the calling thread reads it (acquire) once the task's group has been waited for, which
// orders all the task wrote before what the caller does next, visibly to a race checker
// too, which cannot see inside the thread library.
struct TaskLedger {
  explicit TaskLedger(std::size_t tasks) : errors(tasks) {}
  void finish() { finished.fetch_add(1, std::memory_order_acq_rel); }
  // Rethrows the first failure of the tasks waited for.
  void settle();

  std::vector<std::exception_ptr> errors;
  std::atomic<int> finished{0};
};

// Filters one band into one level's tile set.
class EXRTileSetTask : public IlmThread::Task {
 public:
  EXRTileSetTask(IlmThread::TaskGroup* group, EXRTileSet* tileSet, Image* band, int firstRow, TaskLedger* ledger,
                 std::size_t slot)
      : IlmThread::Task(group), tileSet(tileSet), band(band), firstRow(firstRow), ledger(ledger), slot(slot) {}
  void execute() override;

 private:
  EXRTileSet* tileSet;
  Image* band;
  std::int32_t firstRow;
  TaskLedger* ledger;
  std::size_t slot;
};

// Reads the next band ahead.
class ReadSourceTask : public IlmThread::Task {
 public:
  ReadSourceTask(IlmThread::TaskGroup* group, Image* band, ConversionReader* reader, TaskLedger* ledger)
      : IlmThread::Task(group), band(band), reader(reader), ledger(ledger) {}
  void execute() override;

 private:
  Image* band;
  ConversionReader* reader;
  TaskLedger* ledger;
};

class EXRWriter : public ConversionWriter {
 public:
  // Builds the header and starts the file: a temporary file beside fileName, which takes
  // that name only when WriteNow has finished it. Sets OpenEXR's global thread count to
  // twice the processor count, process-wide and for good. Throws, before any file is
  // made, for a source without pixels or channels, a tile size below 1, a source whose
  // conversion would need more than kWriterMemoryBudget, and a target that is the source
  // file itself; OpenEXR's errors and a temporary file that cannot be made throw too.
  EXRWriter(ConversionReader* reader, hkit::BaseMonitor* monitor, std::string fileName, Imf::Compression compression,
            int tileSize, ExrFilterMode filterMode);
  // Removes the temporary file unless WriteNow finished it: a file of the target's name
  // that existed before stays as it was.
  ~EXRWriter() override;

  // Called once. Gammas of 0 or below (or not finite) count as 1. True when the file was
  // written, closed (every write, the close included, checked) and renamed to the target;
  // false when the user stopped. Failures are exceptions. After a failure or a stop
  // nothing more is written and the temporary file is removed.
  bool WriteNow(std::string& message, float sourceGamma, float targetGamma) override;

 private:
  friend class EXRTileSet;

  // The conversion itself; false when the user stopped it.
  bool convert(std::string& message, float sourceGamma, float targetGamma);
  // Drops the file: nothing more is written, the temporary file is removed.
  void abandon() noexcept;
  // Closes the file and renames it over the target; throws on any failure.
  void finish();
  // Encodes and writes tiles 0 .. columns - 1 of tile row `row` of the level, on the
  // workers, each with its own encoder.
  void writeTileRow(int level, int row, const std::vector<TiledExrFile::Plane>& planes);

  std::vector<std::unique_ptr<EXRTileSet>> tileSets;
  std::unique_ptr<TargetFile> target;
  std::unique_ptr<TiledExrFile> file;
  // The workers of WriteNow: the level tasks, then the tile encoders.
  std::unique_ptr<IlmThread::ThreadPool> pool;
  std::int32_t tileSize;
  ExrFilterMode filterMode;
  std::int32_t totalTiles = 0;
  std::int32_t tilesWritten = 0;
};
