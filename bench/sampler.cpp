// Sampler lookups per second on a 16384 x 16384 RGBA half file (64 x 64 tiles, mip-mapped,
// uncompressed) that the benchmark writes once into a private directory under /tmp and
// reuses: a 1920 x 1080 screen sweeping the texture (coherent) and uniform random
// points, bilinear and bicubic, on one thread and on every core. items_per_second is
// lookups per second, every one a cache hit: the coherent runs load the tiles entering
// the screen and run the eviction pass outside the timed region and report both per
// frame, with the bytes the cache held after each frame against the tiles of the last
// two frames; the first frame (coherent) and the first round (random) from an empty
// cache, misses included, are reported beside. Work is handed out a screen row (or a
// chunk of random points) at a time, as a renderer's threads take it, so a thread slowed
// by other work on the machine does not hold up the rest. The cold case misses every
// level-0 tile of an 8192 x 8192 RGBA half ZIP file once from a freshly opened image
// (tiles per second), and purge_resident measures resident memory around a purge.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfThreading.h>
#include <ImfTiledOutputFile.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchFiles.h"
#include "core/EXRProvider.h"
#include "core/MemoryCharges.h"
#include "core/zantoCoreImage.h"
#include "platform/System.h"

namespace {

constexpr int kSize = 16384;
constexpr int kTile = 64;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

float pattern(int channel, int level, int x, int y) {
  if (channel == 0) return 1.0f;  // A
  const unsigned h = static_cast<unsigned>(x * (7 + channel) + y * (13 + 2 * channel) + level * 31);
  return static_cast<float>(h & 1023u) / 1023.0f;
}

constexpr int kColdSize = 8192;

// Writes the file band by band (one row of tiles at a time), filling bands on all cores.
void writeBenchFile(const std::string& path, int size, Imf::Compression compression) {
  const int cores = platform::processorCount();
  Imf::setGlobalThreadCount(cores);
  Imf::Header header(size, size);
  header.compression() = compression;
  const char* names[] = {"A", "B", "G", "R"};
  for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::HALF));
  header.setTileDescription(Imf::TileDescription(kTile, kTile, Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN));
  {
    Imf::TiledOutputFile out(path.c_str(), header);
    for (int level = 0; level < out.numLevels(); ++level) {
      const int width = out.levelWidth(level), height = out.levelHeight(level);
      std::vector<half> band(static_cast<std::size_t>(width) * kTile * 4);
      for (int row = 0; row < out.numYTiles(level); ++row) {
        const int y0 = row * kTile, rows = std::min(kTile, height - y0);
        std::vector<std::thread> fill;
        for (int t = 0; t < cores; ++t)
          fill.emplace_back([&, t] {
            for (int y = t; y < rows; y += cores)
              for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                  band[(static_cast<std::size_t>(y) * width + x) * 4 + c] = half(pattern(c, level, x, y0 + y));
          });
        for (std::thread& t : fill) t.join();
        Imf::FrameBuffer frameBuffer;
        for (int c = 0; c < 4; ++c)
          frameBuffer.insert(names[c], Imf::Slice::Make(Imf::HALF, &band[static_cast<std::size_t>(c)],
                                                        Imath::V2i(0, y0), static_cast<std::int64_t>(width), static_cast<std::int64_t>(rows),
                                                        std::size_t{8}, std::size_t{8} * static_cast<std::size_t>(width)));
        out.setFrameBuffer(frameBuffer);
        out.writeTiles(0, out.numXTiles(level) - 1, row, row, level);
      }
    }
  }
  Imf::setGlobalThreadCount(0);
}

// The path of a benchmark file in the private directory, written on first use.
std::string benchFile(const std::string& name, int size, Imf::Compression compression) {
  const std::string path = bench::privateDirectory() + "/" + name;
  bool valid = false;
  try {
    valid = zantoCoreImage::ValidFile(path.c_str());
  } catch (const std::exception&) {
  }
  if (!valid) {
    std::fprintf(stderr, "writing %s (once)...\n", path.c_str());
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    writeBenchFile(temp, size, compression);
    if (rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + temp);
  }
  return path;
}

// The shared image, opened once.
zantoCoreImage& benchImage() {
  static std::unique_ptr<zantoCoreImage> image = [] {
    const std::string path = benchFile("sampler-16384.exr", kSize, Imf::NO_COMPRESSION);
    auto opened = std::make_unique<zantoCoreImage>(path.c_str());
    if (!opened->GetSource()) throw std::runtime_error("cannot open " + path);
    return opened;
  }();
  return *image;
}

const ChannelGroup* rgbaGroup(const zantoCoreImage& image) {
  return image.GetSource()->GetLayers(false)[0][0].get();  // "RGBA"
}

// A fixed set of worker threads that run one job per round; the caller waits for the
// round to end.
class Pool {
 public:
  explicit Pool(int threads) : start_(threads + 1), end_(threads + 1) {
    for (int t = 0; t < threads; ++t)
      workers_.emplace_back([this, t] {
        for (;;) {
          start_.arrive_and_wait();
          if (stop_.load(std::memory_order_relaxed)) return;
          job_(t);
          end_.arrive_and_wait();
        }
      });
  }
  ~Pool() {
    stop_.store(true, std::memory_order_relaxed);
    start_.arrive_and_wait();
    for (std::thread& w : workers_) w.join();
  }
  void run(std::function<void(int)> job) {
    job_ = std::move(job);
    start_.arrive_and_wait();
    end_.arrive_and_wait();
  }
  int size() const { return static_cast<int>(workers_.size()); }

 private:
  std::vector<std::thread> workers_;
  std::barrier<> start_;
  std::barrier<> end_;
  std::function<void(int)> job_;
  std::atomic<bool> stop_{false};
};

// The next piece of work, on a cache line of its own: every thread takes from it.
struct SharedCounter {
  alignas(64) std::atomic<int> value{0};
  char pad[64 - sizeof(std::atomic<int>)];
};

// Level 0 is read bicubically, the others bilinearly: the coherent runs choose the level.
enum Filter { kBilinear = 0, kBicubic = 1 };

// Tile rectangle [x0, x1] x [y0, y1] a frame touches on its level.
struct TileRect {
  int x0, y0, x1, y1;
  long long count() const { return static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1); }
};

// One frame of the sweep: the screen's top-left texel (ox, oy) on the level, one texel
// per pixel; ping-pong so the window stays inside the texture.
void frameOrigin(int frame, int levelSize, double& ox, double& oy) {
  const int travelX = levelSize - kScreenWidth - 8, travelY = levelSize - kScreenHeight - 8;
  const int step = 8 * frame;
  const auto pingPong = [](int s, int travel) { return travel <= 0 ? 0 : (s / travel) % 2 ? travel - s % travel : s % travel; };
  ox = 4.0 + pingPong(step, travelX);
  oy = 4.0 + pingPong(step, travelY);
}

TileRect frameTiles(double ox, double oy, Filter filter) {
  // Texel positions ox - 0.5 + px (texel centres on whole numbers), plus the filter reach.
  const int before = filter == kBicubic ? 1 : 0, after = filter == kBicubic ? 2 : 1;
  const int x0 = static_cast<int>(std::floor(ox)) - before, x1 = static_cast<int>(std::floor(ox - 1.0 + kScreenWidth)) + after;
  const int y0 = static_cast<int>(std::floor(oy)) - before, y1 = static_cast<int>(std::floor(oy - 1.0 + kScreenHeight)) + after;
  return {x0 / kTile, y0 / kTile, x1 / kTile, y1 / kTile};
}

long long unionCount(const TileRect& a, const TileRect& b) {
  const int ix0 = std::max(a.x0, b.x0), ix1 = std::min(a.x1, b.x1), iy0 = std::max(a.y0, b.y0), iy1 = std::min(a.y1, b.y1);
  const long long overlap = ix0 <= ix1 && iy0 <= iy1 ? static_cast<long long>(ix1 - ix0 + 1) * (iy1 - iy0 + 1) : 0;
  return a.count() + b.count() - overlap;
}

// Loads the tiles of the rectangle that the cache lacks (and marks every one used, as
// the frame's lookups would); returns how many were loaded.
int loadTiles(const TileSet& level, const TileRect& rect, const ChannelGroup* group) {
  int loaded = 0;
  float values[4];
  for (int row = rect.y0; row <= rect.y1; ++row)
    for (int column = rect.x0; column <= rect.x1; ++column) {
      if (!level.GetTile(column, row)) ++loaded;
      level.getTexel(values, column * kTile, row * kTile, group, 4);
    }
  return loaded;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The timed region of an iteration is one frame of lookups, every one a cache hit: the
// tiles at the screen's leading edge are loaded just before it, and the frame change
// (the eviction pass) follows it, both untimed and reported on their own.
void Coherent(benchmark::State& state, Filter filter, int threads) {
  zantoCoreImage& image = benchImage();
  const ChannelGroup* group = rgbaGroup(image);
  const int level = filter == kBicubic ? 0 : 2;
  const int levelSize = kSize >> level;
  const double texel = 1.0 / levelSize;  // one level texel per pixel selects the level exactly
  image.Purge(true);
  Pool pool(threads);
  std::vector<double> sums(static_cast<std::size_t>(threads) * 8, 0.0);
  SharedCounter nextRow;
  int frame = 0;
  const auto render = [&](int f) {
    double ox, oy;
    frameOrigin(f, levelSize, ox, oy);
    nextRow.value.store(0, std::memory_order_relaxed);
    pool.run([&, ox, oy](int t) {
      // Copies on this thread's stack: the loop reads them after every call.
      const zantoCoreImage& img = image;
      const ChannelGroup* const g = group;
      const double step = texel;
      double sum = 0;
      float colour[4], alpha = 0;
      for (int py; (py = nextRow.value.fetch_add(1, std::memory_order_relaxed)) < kScreenHeight;)
        for (int px = 0; px < kScreenWidth; ++px) {
          const UVPoint uv((ox + px) * step, (oy + py) * step);
          sum += img.EvaluateSpot(uv, step, step, 1.0, g, colour, alpha, CI_Repeat, CI_Repeat) + colour[0];
        }
      sums[static_cast<std::size_t>(t) * 8] += sum;
    });
  };
  double firstFrameSeconds = 0;
  for (; frame < 2; ++frame) {  // warm the cache; the first frame starts empty
    const auto start = std::chrono::steady_clock::now();
    render(frame);
    if (frame == 0) firstFrameSeconds = seconds(start);
    image.NewTime(frame);
  }
  std::uint64_t maxBytes = 0;
  long long maxBound = 0, tilesLoaded = 0, timedMisses = 0;
  double loadSeconds = 0, evictSeconds = 0;
  bool within = true;
  const std::uint64_t fixed = MemoryCharge::FixedImage(image.GetNumLevels());
  const std::uint64_t tileBytes = MemoryCharge::Tile(kTile, kTile, 4, 2);
  for (auto _ : state) {
    state.PauseTiming();
    double ox, oy, px, py;
    frameOrigin(frame, levelSize, ox, oy);
    frameOrigin(frame - 1, levelSize, px, py);
    const TileRect rect = frameTiles(ox, oy, filter);
    auto start = std::chrono::steady_clock::now();
    tilesLoaded += loadTiles(*image.GetLevel(level), rect, group);
    loadSeconds += seconds(start);
    const std::uint64_t loadedBytes = image.usedMemory();
    state.ResumeTiming();
    render(frame);
    state.PauseTiming();
    const std::uint64_t bytes = image.usedMemory();
    timedMisses += static_cast<long long>((bytes - loadedBytes) / tileBytes);
    const long long bound = unionCount(rect, frameTiles(px, py, filter));
    maxBytes = std::max(maxBytes, bytes - fixed);
    maxBound = std::max(maxBound, bound);
    within = within && bytes - fixed <= static_cast<std::uint64_t>(bound) * tileBytes;
    start = std::chrono::steady_clock::now();
    image.NewTime(frame);
    evictSeconds += seconds(start);
    ++frame;
    state.ResumeTiming();
  }
  double total = 0;
  for (double s : sums) total += s;
  benchmark::DoNotOptimize(total);
  const double frames = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
  state.counters["cache_MiB"] = static_cast<double>(maxBytes) / (1024.0 * 1024.0);
  state.counters["two_frames_MiB"] = static_cast<double>(maxBound) * tileBytes / (1024.0 * 1024.0);
  state.counters["within_two_frames"] = within ? 1 : 0;
  state.counters["loads_per_frame"] = static_cast<double>(tilesLoaded) / frames;
  state.counters["load_ms_per_frame"] = loadSeconds * 1e3 / frames;
  state.counters["evict_ms_per_frame"] = evictSeconds * 1e3 / frames;
  state.counters["timed_misses"] = static_cast<double>(timedMisses);
  state.counters["first_frame_ms"] = firstFrameSeconds * 1e3;
  image.Purge(true);
}

// Uniform random points on level 0 with every level-0 tile loaded first: hits only. The
// points come in chunks, each from its own seed, handed to whichever thread is free.
void Random(benchmark::State& state, Filter filter, int threads) {
  zantoCoreImage& image = benchImage();
  const ChannelGroup* group = rgbaGroup(image);
  const TileSet& finest = *image.GetLevel(0);
  constexpr int kChunk = 1 << 12, kChunks = 1 << 7;  // 2^19 lookups a round
  Pool pool(threads);
  std::vector<double> sums(static_cast<std::size_t>(threads) * 8, 0.0);
  SharedCounter nextChunk;
  std::uint64_t round = 0;
  // An empty cache (what earlier runs left is freed first), then one round with its
  // misses, as a first frame has them; the few tiles it left out are loaded untimed.
  image.Purge(true);
  std::this_thread::sleep_for(zantoCoreImage::kRetiredGrace + std::chrono::milliseconds(20));
  image.Purge(true);
  double firstRoundSeconds = 0;
  const auto runRound = [&] {
    ++round;
    nextChunk.value.store(0, std::memory_order_relaxed);
    pool.run([&](int t) {
      const zantoCoreImage& img = image;
      const TileSet& level = finest;
      const ChannelGroup* const g = group;
      double sum = 0;
      float colour[4], alpha = 0;
      for (int chunk; (chunk = nextChunk.value.fetch_add(1, std::memory_order_relaxed)) < kChunks;) {
        std::uint64_t s = 0x9E3779B97F4A7C15ull * (round * kChunks + static_cast<std::uint64_t>(chunk) + 1);
        const auto next = [&s] {  // xorshift64*
          s ^= s >> 12;
          s ^= s << 25;
          s ^= s >> 27;
          return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
        };
        for (int i = 0; i < kChunk; ++i) {
          UVPoint uv(next(), next());
          if (filter == kBicubic) {
            sum += img.EvaluateSpot(uv, 1.0 / kSize, 1.0 / kSize, 1.0, g, colour, alpha, CI_Repeat, CI_Repeat);
          } else {
            sum += level.getBiLerpLocalTexel(uv.GetTexelCoordinates(kSize, kSize), g, colour, CI_Repeat, CI_Repeat);
          }
          sum += colour[0];
        }
      }
      sums[static_cast<std::size_t>(t) * 8] += sum;
    });
  };
  {
    const auto start = std::chrono::steady_clock::now();
    runRound();
    firstRoundSeconds = seconds(start);
    float values[4];
    for (int row = 0; row < finest.GetTilesDown(); ++row)
      for (int column = 0; column < finest.GetTilesAcross(); ++column)
        finest.getTexel(values, column * kTile, row * kTile, group, 4);
  }
  for (auto _ : state) runRound();
  double total = 0;
  for (double s : sums) total += s;
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kChunk * kChunks);
  state.counters["cache_MiB"] = static_cast<double>(image.usedMemory()) / (1024.0 * 1024.0);
  state.counters["first_round_ms"] = firstRoundSeconds * 1e3;
}

// Every level-0 tile of the 8192 x 8192 ZIP file (16384 tiles of 32 KiB) missed once
// from a freshly opened image: the tiles in one shuffled order (the peer program in
// bench/peers uses the same), handed out 16 at a time to the threads. Opening and
// closing the image are untimed. items_per_second is tiles per second.
void Cold(benchmark::State& state, int threads) {
  const std::string path = benchFile("sampler-8192-zip.exr", kColdSize, Imf::ZIP_COMPRESSION);
  constexpr int kTiles = kColdSize / kTile;
  std::vector<std::pair<int, int>> order;
  for (int row = 0; row < kTiles; ++row)
    for (int column = 0; column < kTiles; ++column) order.emplace_back(column, row);
  std::shuffle(order.begin(), order.end(), std::mt19937(20240613u));
  const int count = static_cast<int>(order.size());
  Pool pool(threads);
  SharedCounter next;
  long long loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto image = std::make_unique<zantoCoreImage>(path.c_str());
    if (!image->GetSource()) throw std::runtime_error("cannot open " + path);
    const TileSet& finest = *image->GetLevel(0);
    const ChannelGroup* group = rgbaGroup(*image);
    next.value.store(0, std::memory_order_relaxed);
    state.ResumeTiming();
    pool.run([&](int) {
      float values[4];
      for (int i; (i = next.value.fetch_add(16, std::memory_order_relaxed)) < count;)
        for (int j = i; j < std::min(i + 16, count); ++j) {
          const auto [column, row] = order[static_cast<std::size_t>(j)];
          finest.getTexel(values, column * kTile + 1, row * kTile + 1, group, 4);
        }
    });
    state.PauseTiming();
    for (int row = 0; row < kTiles; ++row)
      for (int column = 0; column < kTiles; ++column) loaded += finest.GetTile(column, row) != nullptr;
    image.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["tiles_loaded_per_iteration"] = static_cast<double>(loaded) / static_cast<double>(state.iterations());
}

// Resident memory of this process in bytes.
double residentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Resident memory with every level-0 tile loaded, then after Purge(true) and the next
// pass at least the retirement grace later (which frees the purged tiles and hands the
// heap's free memory back to the system). One iteration.
void PurgeResident(benchmark::State& state) {
  zantoCoreImage& image = benchImage();
  const ChannelGroup* group = rgbaGroup(image);
  const TileSet& finest = *image.GetLevel(0);
  float values[4];
  Pool pool(platform::processorCount());
  SharedCounter nextRow;
  pool.run([&](int) {  // loaded from every core, as render threads would
    for (int row; (row = nextRow.value.fetch_add(1)) < finest.GetTilesDown();)
      for (int column = 0; column < finest.GetTilesAcross(); ++column)
        finest.getTexel(values, column * kTile, row * kTile, group, 4);
  });
  const double cache = static_cast<double>(image.usedMemory());
  double before = 0, afterPurge = 0, after = 0;
  for (auto _ : state) {
    before = residentBytes();
    image.Purge(true);
    afterPurge = residentBytes();
    std::this_thread::sleep_for(zantoCoreImage::kRetiredGrace + std::chrono::milliseconds(50));
    image.NewTime(image.GetLastFrame() + 1);
    after = residentBytes();
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["cache_MiB"] = cache / kMiB;
  state.counters["rss_loaded_MiB"] = before / kMiB;
  state.counters["rss_after_purge_MiB"] = afterPurge / kMiB;
  state.counters["rss_after_next_pass_MiB"] = after / kMiB;
}

void registerAll() {
  const int cores = platform::processorCount();
  std::vector<int> threadCounts = {1};
  if (cores > 1) threadCounts.push_back(cores);
  for (const auto& [name, pattern] : {std::pair{"coherent", &Coherent}, {"random", &Random}})
    for (Filter filter : {kBilinear, kBicubic})
      for (int threads : threadCounts) {
        const std::string label = std::string("sampler/") + name + "/" +
                                  (filter == kBilinear ? "bilinear" : "bicubic") + "/threads:" + std::to_string(threads);
        auto* run = pattern;
        benchmark::RegisterBenchmark(label.c_str(), [run, filter, threads](benchmark::State& state) {
          run(state, filter, threads);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
      }
  for (int threads : threadCounts)
    benchmark::RegisterBenchmark(("sampler/cold/threads:" + std::to_string(threads)).c_str(),
                                 [threads](benchmark::State& state) { Cold(state, threads); })
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sampler/purge_resident", PurgeResident)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
