/*
 * Converts the source into a tiled OpenEXR file of several levels, one band of at most tileSize
 * rows at a time. WriteNow runs convert, which filters the current band into one EXRTileSet per
 * level on the writer's pool while the global pool reads the next band. Once those filter tasks
 * have settled, the calling thread flushes each tile row that is complete, and writeTileRow
 * spreads its tiles over the encoders. Worker exceptions are parked in a TaskLedger and rethrown
 * by settle on the calling thread, after the task group has ended. A stop or an error ends in
 * abandon, which discards the target; only finish commits it.
 */
#include "conversion/EXRWriter.h"

#include <OpenEXR/IlmThread.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "framework/LightWave.h"

namespace {

// Text beyond 255 characters is cut off, so callers append file names, which can be long, outside
// the format.
__attribute__((format(printf, 1, 2))) std::string textf(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// A size as users see sizes: "%.2f %s" in Bytes, KB, MB, GB or TB (factor 1024).
std::string sizeText(double bytes) {
  const char* units[] = {"Bytes", "KB", "MB", "GB", "TB"};
  int unit = 0;
  // Stops at TB however large the value: 1536 gives "1.50 KB", and 5000 TB stays "5000.00 TB".
  while (bytes >= 1024.0 && unit < 4) {
    bytes /= 1024.0;
    ++unit;
  }
  return textf("%.2f %s", bytes, units[unit]);
}

// A gamma that is not above 0 (or not a number) would make the powers meaningless.
float usableGamma(float gamma) { return std::isfinite(gamma) && gamma > 0.0f ? gamma : 1.0f; }

// Box bounds are inclusive, so 0..63 gives 64. An empty box counts as 1, so the extent is never 0.
int extentOf(const Imath::Box2i& box, bool vertical) {
  const int lo = vertical ? box.min.y : box.min.x;
  const int hi = vertical ? box.max.y : box.max.x;
  return hi < lo ? 1 : hi - lo + 1;
}

// UChar and Short samples come out as Half. Only a source channel of type Int gives an Int output,
// which the integer paths of EXRTileSet rely on.
Pixel::Type outputTypeOf(Pixel::Type source) {
  switch (source) {
    case Pixel::Int: return Pixel::Int;
    case Pixel::Float: return Pixel::Float;
    default: return Pixel::Half;
  }
}

// An unlisted type counts as 0 bytes, so it adds nothing to a memory estimate or a plane stride.
std::size_t bytesOf(Pixel::Type type) {
  switch (type) {
    case Pixel::UChar: return 1;
    case Pixel::Short:
    case Pixel::Half: return 2;
    case Pixel::Int:
    case Pixel::Float: return 4;
    default: return 0;
  }
}

// Decode is a template argument so that rows needing no gamma pay neither a test nor a power per
// sample.
template <bool Decode, class T>
inline float linear(T v, double gamma) {
  const float f = Pixel::Convert<float>(v);
  if constexpr (Decode)
    return SignedPow(f, gamma);
  else
    return f;
}

// Level 0: the samples themselves, taken to linear light when the gammas differ.
template <bool Decode, class T>
void copyRow(const T* src, float* dst, int width, double gamma) {
  for (int x = 0; x < width; ++x) dst[x] = linear<Decode>(src[x], gamma);
}

// Level L: dst[x] += wy * sum over taps k of w[k] * g(src[min(n x + k, W - 1)]); taps of
// weight 0 are skipped.
template <bool Decode, class T>
void filterRow(const T* src, int srcWidth, float* dst, int width, const float* w, int n, int k0, int k1, float wy,
               double gamma) {
  // Taps past the right edge repeat the last column. With a source width of 5 at level 1, x = 2
  // starts at column 4 and its second tap, column 5, reads column 4 again, so the weights still
  // add up to 1.
  const std::int64_t last = srcWidth - 1;
  for (int x = 0; x < width; ++x) {
    const std::int64_t base = static_cast<std::int64_t>(n) * x;
    float sum = 0.0f;
    // Away from the right edge no tap can pass the last column, so the clamp is needed just for
    // the final samples.
    if (base + k1 <= last) {
      const T* s = src + base;
      for (int k = k0; k <= k1; ++k) sum += w[k] * linear<Decode>(s[k], gamma);
    } else {
      for (int k = k0; k <= k1; ++k) sum += w[k] * linear<Decode>(src[std::min(base + k, last)], gamma);
    }
    // Adds to what earlier source rows left behind; the row must have been zeroed by Clear before
    // its first contribution.
    dst[x] += wy * sum;
  }
}

// The same for integer samples, whose 32 bits are OpenEXR's unsigned ones, summed in
// double so that no value loses precision.
void filterIntRow(const int* src, int srcWidth, double* dst, int width, const double* w, int n, int k0, int k1,
                  double wy) {
  const std::int64_t last = srcWidth - 1;
  for (int x = 0; x < width; ++x) {
    const std::int64_t base = static_cast<std::int64_t>(n) * x;
    double sum = 0.0;
    // The cast through uint32 makes a stored -1 count as 4294967295 and not as a negative sample.
    for (int k = k0; k <= k1; ++k)
      sum += w[k] * static_cast<double>(static_cast<std::uint32_t>(src[std::min(base + k, last)]));
    dst[x] += wy * sum;
  }
}

// Picks the sample type once per row, so that the loops inside f are compiled for each type. For
// an unlisted type f is not called and the row contributes nothing.
template <class F>
void withSourceType(Pixel::Type type, const void* row, F&& f) {
  switch (type) {
    case Pixel::UChar: f(static_cast<const unsigned char*>(row)); break;
    case Pixel::Short: f(static_cast<const short*>(row)); break;
    case Pixel::Int: f(static_cast<const int*>(row)); break;
    case Pixel::Half: f(static_cast<const half*>(row)); break;
    case Pixel::Float: f(static_cast<const float*>(row)); break;
    default: break;
  }
}

}  // namespace

// Weights along one axis for the 2^level source samples behind one output sample, scaled to add up
// to 1. Rows and columns use the same kernel, so a source sample's full weight is the product of
// two entries. Modes other than distance and Gaussian weigh all taps alike, 1/n each.
std::vector<float> LevelKernel(ExrFilterMode mode, int level) {
  if (level < 1) return {1.0f};
  const int n = 1 << level;
  const float half = static_cast<float>(n) / 2.0f;
  // The Gaussian's value at distance n, subtracted from each weight below; the max with 0 keeps
  // rounding from making one negative.
  const float floor = std::exp(-2.0f * static_cast<float>(n) * static_cast<float>(n));
  std::vector<float> weights(static_cast<std::size_t>(n));
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    // Distance from the tap's centre to the kernel's centre, in source samples: 1.5, 0.5, 0.5, 1.5
    // at level 2. The kernel is therefore symmetric.
    const float d = std::fabs(static_cast<float>(i) + 0.5f - half);
    float raw = 1.0f;
    if (mode == EXR_FILTER_DISTANCE)
      raw = d / static_cast<float>(n);
    else if (mode == EXR_FILTER_GAUSSIAN)
      raw = std::max(std::exp(-2.0f * d * d) - floor, 0.0f);
    weights[static_cast<std::size_t>(i)] = raw;
    sum += raw;
  }
  for (float& w : weights) w /= sum;
  return weights;
}

// The vertical counterpart of the column clamp: the last source row also takes the weights of the
// rows that would follow it. With 5 rows and 2 taps, row 4 is tap 0 and gets both weights; with 6
// rows, row 5 is tap 1 and gets just its own.
float LevelRowWeight(const float* kernel, int taps, std::int64_t y, std::int64_t height) {
  int i = static_cast<int>(y % taps);
  if (y != height - 1) return kernel[i];
  float w = 0.0f;
  for (; i < taps; ++i) w += kernel[i];
  return w;
}

// Source rows per progress step: a quarter of a tile, but at least 1 so that divisions by it are
// valid.
unsigned ProgressQuantum(int tileSize) { return static_cast<unsigned>(std::max(tileSize / 4, 1)); }

// The difference of two rounded-down counts, so that the bands add up to exactly height / quantum,
// the total given to the monitor. With tile size 64 and 100 rows the quantum is 16, and the bands
// report 4 and 2, which is 100 / 16 rounded down.
unsigned BandProgress(std::int64_t y, int tileSize, std::int64_t height) {
  const std::int64_t q = ProgressQuantum(tileSize);
  return static_cast<unsigned>(std::min(y + tileSize, height) / q - y / q);
}

// Estimates bytes before anything is allocated. The sums are kept in double because the sizes a
// header claims could overflow an integer. The terms mirror what convert and EXRTileSet hold, so a
// change to their buffers belongs here too.
double WriterWorkingMemory(std::int64_t width, std::int64_t height, int tileSize,
                           const std::vector<WriterChannelCost>& channels, int encoders) {
  if (width < 1 || height < 1 || tileSize < 1) return 0.0;
  double sourceBytes = 0.0;
  double levelBytes = 0.0;   // per level sample: the output sample and its sum
  double levelZeroBytes = 0.0;
  double outputBytes = 0.0;
  for (const WriterChannelCost& c : channels) {
    outputBytes += static_cast<double>(bytesOf(c.output));
    sourceBytes += c.sourceBytes;
    const double out = static_cast<double>(bytesOf(c.output));
    // Half output is summed in float and Int output in double, while Float output is summed in its
    // own store and needs no extra buffer.
    const double sum = c.output == Pixel::Half ? 4.0 : c.output == Pixel::Int ? 8.0 : 0.0;
    levelBytes += out + sum;
    // Level 0 copies integers straight into the store, so only Half output has a sum buffer there.
    levelZeroBytes += out + (c.output == Pixel::Half ? 4.0 : 0.0);
  }
  const double T = tileSize;
  const double bandRows = static_cast<double>(std::min<std::int64_t>(tileSize, height));
  // Two bands are held at once: one being filtered, one being read ahead.
  double total = 2.0 * static_cast<double>(width) * bandRows * sourceBytes;
  double tiles = 0.0;
  // Levels round up, down to 1 x 1.
  std::int64_t w = width, h = height;
  for (int level = 0;; ++level) {
    const double lw = static_cast<double>(w), lh = static_cast<double>(h);
    tiles += std::ceil(lw / T) * std::ceil(lh / T);
    total += lw * std::min(T, lh) * (level == 0 ? levelZeroBytes : levelBytes);
    if (w == 1 && h == 1) break;
    // Rounds up, so a width of 5 goes 3, 2, 1. A side that has reached 1 stays there until the
    // other does too.
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  // Each encoder packs, filters and compresses one tile at a time.
  total += 3.0 * T * T * outputBytes * std::max(encoders, 1);
  return total + 8.0 * tiles;
}

// Applies the power to the magnitude and puts the sign back, since std::pow of a negative base
// with a fractional exponent is NaN. For example, -0.25 with exponent 0.5 gives -0.5.
float SignedPow(float x, double g) {
  const double v = static_cast<double>(x);
  return static_cast<float>(v < 0.0 ? -std::pow(-v, g) : std::pow(v, g));
}

// ---- EXRTileSet ----

EXRTileSet::EXRTileSet(EXRWriter* owner, int lvl, float srcGamma, float tgtGamma)
    : writer(owner),
      level(lvl),
      sourceGamma(usableGamma(srcGamma)),
      targetGamma(usableGamma(tgtGamma)),
      invTargetGamma(static_cast<float>(1.0 / static_cast<double>(usableGamma(tgtGamma)))),
      scale(lvl >= 0 && lvl < 31 ? 1 << lvl : 0) {
  // Level 31 would need a source over 2^30 pixels wide or high.
  if (scale == 0) throw std::invalid_argument(textf("level %d is beyond what the writer filters", lvl));
  // The writer's file must already exist, because the level and tile windows come from it.
  TiledExrFile& file = *writer->file;
  levelWindow = file.dataWindowForLevel(level);
  tileWindow = file.dataWindowForTile(0, 0, level);
  SetDimension(extentOf(levelWindow, false), extentOf(tileWindow, true));
  CopyChannelSetup(writer->GetChannelList());
  for (NamedImageChannel* out : GetChannelList()) {
    // Half output gathers in float and is rounded once at the end, not after each source row.
    // Float output gathers directly in its store.
    Plan plan;
    switch (out->GetType()) {
      case Pixel::Int: plan.gather = level == 0 ? Gather::IntCopy : Gather::IntAverage; break;
      case Pixel::Float: plan.gather = Gather::Direct; break;
      default: plan.gather = Gather::ViaFloat; break;
    }
    // One plan per channel in channel list order; later code pairs the two lists by index.
    plans.push_back(std::move(plan));
  }
  if (level > 0) {
    const std::vector<float> kernel = LevelKernel(writer->filterMode, level);
    weights = std::make_unique<float[]>(kernel.size());
    std::copy(kernel.begin(), kernel.end(), weights.get());
    // Trims zero weights at both ends but leaves at least one tap. In Gaussian mode at level 4 the
    // outermost taps lie 7.5 samples out, where the weight underflows to 0, so taps 1 to 14
    // remain.
    firstTap = 0;
    while (firstTap < scale - 1 && !(weights[firstTap] > 0.0f)) ++firstTap;
    lastTap = scale - 1;
    while (lastTap > firstTap && !(weights[lastTap] > 0.0f)) --lastTap;
    // Integer averages are summed with these double weights: the row weights of one
    // level row then add up to tapSum within double rounding, so constant values stay exact.
    wideWeights.assign(kernel.begin(), kernel.end());
    // tailWeights[k] is the sum of the weights from k to the end, the share of a last source row
    // that falls on tap k. Weights 0.5, 0.5 give 1, 0.5, 0.
    tailWeights.assign(kernel.size() + 1, 0.0);
    for (std::size_t k = kernel.size(); k-- > 0;) tailWeights[k] = tailWeights[k + 1] + wideWeights[k];
    tapSum = tailWeights[0];
  }
  // Level 0 is only re-encoded, so equal gammas leave its samples untouched. Higher levels average
  // and must do so in linear light: with both gammas at 2.2, level 0 is copied while level 1 is
  // decoded, averaged and encoded again.
  decode = level > 0 ? sourceGamma != 1.0f : sourceGamma != targetGamma;
  encode = level > 0 ? targetGamma != 1.0f : sourceGamma != targetGamma;
  // Sizes the sum buffers from the plans, so the plans must be complete by now.
  startTileRow();
}

// Moves on to the tile row numbered tileRow. The last one of a level can be lower than the others,
// so the image and the sums are sized anew each time.
void EXRTileSet::startTileRow() {
  tileWindow = writer->file->dataWindowForTile(0, tileRow, level);
  SetDimension(extentOf(levelWindow, false), extentOf(tileWindow, true));
  const std::size_t samples = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight());
  for (Plan& plan : plans) {
    if (plan.gather == Gather::ViaFloat) plan.sums.resize(samples);
    if (plan.gather == Gather::IntAverage) plan.wideSums.resize(samples);
  }
  // Resizing can keep old values, and the filters add to what is there.
  Clear();
}

// Zeroes the stores as well as the sums, because Direct channels accumulate in the store itself.
// All bits zero is the value 0 for each output type.
void EXRTileSet::Clear() {
  const std::size_t samples = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight());
  for (NamedImageChannel* channel : GetChannelList()) {
    BaseImageChannel* store = channel->GetStore();
    if (store) std::memset(store->storage(0, 0), 0, samples * bytesOf(store->GetType()));
  }
  for (Plan& plan : plans) {
    std::fill(plan.sums.begin(), plan.sums.end(), 0.0f);
    std::fill(plan.wideSums.begin(), plan.wideSums.end(), 0.0);
  }
}

// Adds a band of source rows to the current tile row and answers whether that row is now complete.
// Bands must come in order, without gaps or repeats. Different levels may run at the same time,
// since the band is only read and each set changes only itself.
bool EXRTileSet::AddNextScanline(int firstRow, Image& band) {
  const int t0 = tileWindow.min.y;
  const int rows = GetHeight();
  const int width = GetWidth();
  const int srcWidth = writer->GetWidth();
  const std::int64_t height = writer->fullHeight;
  const int bandRows = band.GetHeight();
  const int n = scale;
  const double gamma = sourceGamma;

  const ChannelList& mine = GetChannelList();
  for (std::size_t i = 0; i < mine.size(); ++i) {
    NamedImageChannel* source = FindChannel(band, mine[i]->GetName());
    // A channel the band lacks stays at zero.
    if (!source || !source->GetStore()) continue;
    dirty = true;
    BaseImageChannel* src = source->GetStore();
    BaseImageChannel* dst = mine[i]->GetStore();
    Plan& plan = plans[i];
    const bool integer = plan.gather == Gather::IntCopy || plan.gather == Gather::IntAverage;
    // The integer paths reinterpret the row as 32-bit integers, so samples of another type would
    // be misread.
    if (integer && src->GetType() != Pixel::Int)
      throw std::logic_error("integer channel " + mine[i]->GetName() + " fed from samples of another type");
    for (int r = 0; r < bandRows; ++r) {
      const std::int64_t y = static_cast<std::int64_t>(firstRow) + r;
      // The level row this source row falls on, counted from the top of the tile row. At level 1
      // with t0 = 64, source row 130 belongs to level row 65, so b is 1.
      const std::int64_t b = (y >> level) - t0;
      // Never past the tile row's own rows.
      if (b < 0 || b >= rows)
        throw std::logic_error(textf("source row %lld lies outside tile row %d of level %d", static_cast<long long>(y),
                                     tileRow, level));
      const void* line = src->storage(0, r);
      const int bi = static_cast<int>(b);
      if (plan.gather == Gather::IntCopy) {
        std::memcpy(dst->storage(0, bi), line, static_cast<std::size_t>(width) * sizeof(int));
        continue;
      }
      // Half output goes to the float sums; Float output goes straight into the store.
      float* out = plan.gather == Gather::ViaFloat ? plan.sums.data() + static_cast<std::size_t>(bi) * width
                                                   : static_cast<float*>(dst->storage(0, bi));
      if (level == 0) {
        withSourceType(src->GetType(), line, [&](const auto* s) {
          if (decode)
            copyRow<true>(s, out, width, gamma);
          else
            copyRow<false>(s, out, width, gamma);
        });
        continue;
      }
      const std::size_t k = static_cast<std::size_t>(y % n);
      if (plan.gather == Gather::IntAverage) {
        // The same edge rule as LevelRowWeight, taken from the double weights.
        const double wy = y == height - 1 ? tailWeights[k] : wideWeights[k];
        if (!(wy > 0.0)) continue;
        filterIntRow(static_cast<const int*>(line), srcWidth, plan.wideSums.data() + static_cast<std::size_t>(bi) * width,
                     width, wideWeights.data(), n, firstTap, lastTap, wy);
        continue;
      }
      const float wy = LevelRowWeight(weights.get(), n, y, height);
      // A row of weight 0 would add nothing, so its filtering is skipped.
      if (!(wy > 0.0f)) continue;
      withSourceType(src->GetType(), line, [&](const auto* s) {
        if (decode)
          filterRow<true>(s, srcWidth, out, width, weights.get(), n, firstTap, lastTap, wy, gamma);
        else
          filterRow<false>(s, srcWidth, out, width, weights.get(), n, firstTap, lastTap, wy, gamma);
      });
    }
  }
  // Tests whether the next source row would start the next tile row. An odd count can leave the
  // last one open: 201 rows at level 1 make 101 level rows, but 201 >> 1 is 100, so the final
  // level row is one short and waits for the forced flush in convert.
  rowComplete = (((static_cast<std::int64_t>(firstRow) + bandRows) >> level) - t0) == rows;
  return rowComplete;
}

// Turns gathered sums into output samples in place. It may run only once per tile row, since a
// second pass would apply the gamma again.
void EXRTileSet::finishSamples() {
  const std::size_t samples = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight());
  // Row weights and column weights each add up to tapSum, so a constant value arrives multiplied
  // by its square.
  const double norm = 1.0 / (tapSum * tapSum);
  const ChannelList& mine = GetChannelList();
  for (std::size_t i = 0; i < mine.size(); ++i) {
    BaseImageChannel* store = mine[i]->GetStore();
    Plan& plan = plans[i];
    if (plan.gather == Gather::Direct || plan.gather == Gather::ViaFloat) {
      float* c = plan.gather == Gather::ViaFloat ? plan.sums.data() : static_cast<float*>(store->storage(0, 0));
      if (encode)
        for (std::size_t s = 0; s < samples; ++s) c[s] = SignedPow(c[s], static_cast<double>(invTargetGamma));
      // The half conversion comes after the gamma, so rounding happens once and on the encoded
      // value.
      if (plan.gather == Gather::ViaFloat) {
        half* h = static_cast<half*>(store->storage(0, 0));
        for (std::size_t s = 0; s < samples; ++s) h[s] = half(c[s]);
      }
    } else if (plan.gather == Gather::IntAverage) {
      std::uint32_t* c = static_cast<std::uint32_t*>(store->storage(0, 0));
      const std::vector<double>& sums = plan.wideSums;
      for (std::size_t s = 0; s < samples; ++s) {
        // Rounds to the nearest integer, ties to even in the default rounding mode: 10.5 becomes
        // 10. The clamp that follows matters because converting an out-of-range double to an
        // integer is undefined.
        const double v = std::nearbyint(sums[s] * norm);
        c[s] = v <= 0.0 ? 0u
               : v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                   ? std::numeric_limits<std::uint32_t>::max()
                   : static_cast<std::uint32_t>(v);
      }
    }
  }
}

// Writes the tile row once it is complete, or whatever has been gathered when forced. It must not
// overlap with AddNextScanline on the same set; convert settles the filter tasks first.
void EXRTileSet::FlushToFile(bool force) {
  if (!rowComplete && !force) return;
  TiledExrFile& file = *writer->file;
  const int tileRows = file.numYTiles(level);
  // A forced flush after the last tile row has gone out finds dirty false and writes nothing.
  if (dirty && tileRow < tileRows) {
    const int columns = file.numXTiles(level);
    writer->tilesWritten += columns;
    if (writer->monitor)
      writer->monitor->step(textf("Writing Level %i Tiles (%i/%i)", level, writer->tilesWritten, writer->totalTiles));
    finishSamples();
    // The planes point into this set's stores, so writeTileRow has to be done with them before the
    // stores are cleared or resized; it returns only when all its tasks have ended.
    std::vector<TiledExrFile::Plane> planes;
    for (NamedImageChannel* channel : GetChannelList()) {
      BaseImageChannel* store = channel->GetStore();
      planes.push_back({store->storage(0, 0), bytesOf(store->GetType()) * static_cast<std::size_t>(GetWidth())});
    }
    // A failure here ends the conversion: nothing more is written.
    writer->writeTileRow(level, tileRow, planes);
    if (writer->monitor) writer->monitor->step(static_cast<unsigned>(columns), "Processing...");
    ++tileRow;
    dirty = false;
    rowComplete = false;
    // startTileRow already clears, so the Clear below is for the paths that start no new tile row.
    if (tileRow < tileRows) {
      startTileRow();
      return;
    }
  }
  Clear();
}

// ---- tasks ----

void TaskLedger::settle() {
  // Each slot stands for one task, and each task reports finish once, even on failure. Settling is
  // valid only after the task group has ended, as its destructor waits for the tasks.
  if (finished.load(std::memory_order_acquire) != static_cast<int>(errors.size()))
    throw std::logic_error("worker tasks settled before they finished");
  // Throws the first error in slot order; errors in later slots are not reported.
  for (std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(std::exchange(error, nullptr));
}

// An exception must not leave a worker thread, so it goes into this task's own slot. No lock is
// needed because no two tasks share a slot.
void EXRTileSetTask::execute() {
  try {
    tileSet->AddNextScanline(firstRow, *band);
  } catch (...) {
    ledger->errors[slot] = std::current_exception();
  }
  ledger->finish();
}

namespace {

// Encodes tiles of one tile row, taking the next column from a shared counter, with one
// encoder of its own.
class EncodeTilesTask : public IlmThread::Task {
 public:
  EncodeTilesTask(IlmThread::TaskGroup* group, TiledExrFile* file, int encoder, int level, int row, int columns,
                  std::atomic<int>* next, const std::vector<TiledExrFile::Plane>* planes, TaskLedger* ledger)
      : IlmThread::Task(group), file(file), encoder(encoder), level(level), row(row), columns(columns), next(next),
        planes(planes), ledger(ledger) {}
  void execute() override {
    try {
      // fetch_add hands each column to exactly one task, so a slow tile does not hold up the
      // others. Relaxed order is enough because the counter protects no other data.
      for (int x = next->fetch_add(1, std::memory_order_relaxed); x < columns; x = next->fetch_add(1, std::memory_order_relaxed))
        file->WriteTile(encoder, x, row, level, *planes);
    } catch (...) {
      ledger->errors[static_cast<std::size_t>(encoder)] = std::current_exception();
      // The others stop at their next tile.
      next->store(columns, std::memory_order_relaxed);
    }
    ledger->finish();
  }

 private:
  TiledExrFile* file;
  int encoder, level, row, columns;
  std::atomic<int>* next;
  // Points, like next and ledger, at locals of writeTileRow, which outlive the task because the
  // group there ends first.
  const std::vector<TiledExrFile::Plane>* planes;
  TaskLedger* ledger;
};

}  // namespace

// Runs on the global pool while the other band is being filtered, so the two must never be the
// same band. Its ledger has a single slot.
void ReadSourceTask::execute() {
  try {
    reader->ReadNextScanlines(*band);
  } catch (...) {
    ledger->errors[0] = std::current_exception();
  }
  ledger->finish();
}

// ---- EXRWriter ----

EXRWriter::EXRWriter(ConversionReader* source, hkit::BaseMonitor* progress, std::string fileName,
                     Imf::Compression compression, int tile, ExrFilterMode mode)
    : ConversionWriter(source, progress), tileSize(tile), filterMode(mode) {
  if (tileSize < 1) throw std::invalid_argument(textf("tile size %d is not a tile size", tileSize));
  const int width = GetWidth();
  if (width < 1 || fullHeight < 1)
    throw std::runtime_error("the source of " + fileName + " has no pixels" + textf(" (%d x %d)", width, fullHeight));

  std::vector<WriterChannelCost> costs;
  std::vector<TiledExrFile::Channel> outputs;
  for (NamedImageChannel* channel : reader->GetChannelList()) {
    // The first channel of a name wins; later ones of the same name are dropped.
    if (!channel || FindChannel(*this, channel->GetName())) continue;
    const Pixel::Type type = outputTypeOf(channel->GetType());
    AddChannel(channel->GetName(), type);
    outputs.push_back({channel->GetName(), type});
    costs.push_back({static_cast<int>(bytesOf(channel->GetType())), type});
  }
  if (GetNumChannels() == 0) throw std::runtime_error("the source of " + fileName + " has no channels");

  // Checked before anything is made: a header that claims a huge size must not cost
  // gigabytes of memory and disk before the conversion fails.
  const int cores = hkit::LightWave::GetNumCores();
  const double needed = WriterWorkingMemory(width, fullHeight, tileSize, costs, cores);
  if (needed > kWriterMemoryBudget)
    throw std::runtime_error(textf("%d x %d", width, fullHeight) + " pixels at tile size " + std::to_string(tileSize) +
                             " need " + sizeText(needed) + " of working memory to convert, more than the " +
                             sizeText(kWriterMemoryBudget) + " allowed: " + fileName + " is not written");
  const std::string sourceName = reader->GetSourceFileName();
  // The source is still being read while the target is written, so the two must not be one file.
  if (!sourceName.empty() && TargetFile::SameFile(sourceName, fileName))
    throw std::runtime_error(fileName + " is the source file itself: the converted file needs another name");

  // This sizes the global pool, which runs the read-ahead; filtering and encoding use the writer's
  // own pool.
  Imf::setGlobalThreadCount(2 * cores);
  // The file writes through the target, so the target is made first and, in abandon, outlives it.
  target = std::make_unique<TargetFile>(fileName);
  file = std::make_unique<TiledExrFile>(*target, width, fullHeight, tileSize, compression, outputs, cores);
}

EXRWriter::~EXRWriter() { abandon(); }

// Can be called repeatedly and at any stage, since each step copes with members that are already
// empty. The destructor calls it after a successful finish too, so Discard must leave a committed
// target alone.
void EXRWriter::abandon() noexcept {
  tileSets.clear();
  pool.reset();
  // Dropped first, so that ending the file's context writes nothing.
  if (target) target->Discard();
  file.reset();
}

// Finish completes the file's contents before Commit, so a failure in it leaves the target
// uncommitted.
void EXRWriter::finish() {
  pool.reset();
  file->Finish();
  target->Commit();
}

void EXRWriter::writeTileRow(int level, int row, const std::vector<TiledExrFile::Plane>& planes) {
  const int columns = file->numXTiles(level);
  // Tasks beyond the number of columns would find no tile to take.
  const int encoders = std::min(file->encoderCount(), columns);
  // With a single column or no pool, the calling thread encodes with encoder 0 and exceptions pass
  // straight to the caller.
  if (encoders <= 1 || !pool) {
    for (int x = 0; x < columns; ++x) file->WriteTile(0, x, row, level, planes);
    return;
  }
  std::atomic<int> next{0};
  TaskLedger ledger(static_cast<std::size_t>(encoders));
  {
    IlmThread::TaskGroup group;
    for (int e = 0; e < encoders; ++e)
      pool->addTask(new EncodeTilesTask(&group, file.get(), e, level, row, columns, &next, &planes, &ledger));
  }
  // Must stay outside the group's scope: the closing brace above is what waits for the tasks.
  ledger.settle();
}

bool EXRWriter::WriteNow(std::string& message, float sourceGamma, float targetGamma) {
  // After a success tileSets still holds its emptied pointers, and after a stop or failure file is
  // null, so either way a second call is caught.
  if (!tileSets.empty() || !file) throw std::logic_error("a writer converts its source once");
  try {
    if (convert(message, sourceGamma, targetGamma)) return true;
  } catch (...) {
    abandon();
    throw;
  }
  // Stopped by the user: the tile rows still pending are not written.
  cancelled = true;
  abandon();
  return false;
}

bool EXRWriter::convert(std::string& /*message*/, float sourceGamma, float targetGamma) {
  const int width = GetWidth();
  const std::int64_t height = fullHeight;
  const int tile = tileSize;
  auto step = [this](unsigned increment, const std::string& text) {
    return monitor ? monitor->step(increment, text) : false;
  };

  totalTiles = tilesWritten = 0;
  Image bands[2];
  // No band is higher than the source: a wide source of one row must not cost a tile's
  // height of rows (the working memory checked above counts these rows).
  const int bandRows = static_cast<int>(std::min<std::int64_t>(tile, height));
  // Both bands get the reader's channels once; later only their heights change.
  reader->PrepareTarget(bands[0], bandRows);
  reader->PrepareTarget(bands[1], bandRows);

  const int levels = file->numLevels();
  for (int level = 0; level < levels; ++level) {
    // One set per level, in level order; the tasks below use the level as index and as ledger
    // slot.
    tileSets.push_back(std::make_unique<EXRTileSet>(this, level, sourceGamma, targetGamma));
    totalTiles += file->numXTiles(level) * file->numYTiles(level);
  }
  // The total matches what is stepped later: BandProgress for the bands, and one per tile from
  // FlushToFile.
  if (monitor) monitor->init(static_cast<unsigned>(height / ProgressQuantum(tile)) + static_cast<unsigned>(totalTiles), "");
  step(0, textf("Writing %i Levels (%i Tiles)", levels, totalTiles));
  step(0, IlmThread::supportsThreads() ? "Multi-Threaded" : "Single Threaded");

  const int cores = hkit::LightWave::GetNumCores();
  bands[0].SetDimension(width, bandRows);
  // The first band is read here directly; each later one is read while its predecessor is
  // filtered.
  reader->ReadNextScanlines(bands[0]);
  pool = std::make_unique<IlmThread::ThreadPool>(static_cast<unsigned>(cores));

  int cur = 0;
  int next = 1;
  for (std::int64_t y = 0; y < height; y += tile) {
    // Declared before the group so that it outlives the read task, also when a stop or an
    // exception leaves the scope early.
    TaskLedger read(1);
    {
      IlmThread::TaskGroup readAhead;
      if (y + tile < height) {
        // The last band holds only the rows left: 150 rows at tile size 64 make bands of 64, 64
        // and 22.
        bands[next].SetDimension(width, static_cast<int>(std::min<std::int64_t>(tile, height - (y + tile))));
        IlmThread::ThreadPool::addGlobalTask(new ReadSourceTask(&readAhead, &bands[next], reader, &read));
      } else {
        // No read is due, but settle expects its one task to have reported.
        read.finish();
      }
      TaskLedger filtered(static_cast<std::size_t>(levels));
      {
        IlmThread::TaskGroup levelTasks;
        for (int level = 0; level < levels; ++level)
          pool->addTask(new EXRTileSetTask(&levelTasks, tileSets[static_cast<std::size_t>(level)].get(), &bands[cur],
                                          static_cast<int>(y), &filtered, static_cast<std::size_t>(level)));
      }
      // Comes before any flush, so that a level whose filtering failed is never written.
      filtered.settle();
      // Levels are flushed one after another on this thread, which leaves the pool free for each
      // one's encoders.
      for (std::unique_ptr<EXRTileSet>& set : tileSets) set->FlushToFile(false);
      // Leaving the scope waits for the read-ahead.
      if (step(BandProgress(y, tile, height), "Processing...")) return false;
    }
    // A failed read surfaces here, before its band could become the current one.
    read.settle();
    std::swap(cur, next);
  }

  step(0, "Cleaning up...");
  // The last tile row of every level the last band did not complete.
  for (std::unique_ptr<EXRTileSet>& set : tileSets) {
    set->FlushToFile(true);
    // Frees each level's buffers as soon as its last tile row is written.
    set.reset();
  }
  // From here on the answers of step are ignored, so a stop can no longer undo the conversion.
  finish();
  step(0, "Conversion Done.");
  if (monitor) monitor->done();
  return true;
}
