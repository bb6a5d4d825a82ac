// Peer measurement for bench/sampler's cold case, outside the project's build: every
// level-0 tile of a tiled OpenEXR file touched once, in the same shuffled order, through
// OpenImageIO's TextureSystem (closest texel, level 0 only, so each lookup reads one
// tile), on one thread or more. Prints tiles per second. Build and run (README):
//   g++ -O2 -std=c++17 bench/peers/oiio_cold.cpp -o /tmp/oiio_cold $(pkg-config --cflags --libs OpenImageIO) -pthread
//   /tmp/oiio_cold /tmp/zantomap-bench-$(id -u)/sampler-8192-zip.exr [threads] [passes]
// Each pass starts from a fresh TextureSystem, as bench/sampler's cold case starts from a
// freshly opened image; the figure is over all passes.
#include <OpenImageIO/texture.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace OIIO;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.exr [threads] [passes]\n", argv[0]);
    return 2;
  }
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  double seconds = 0, sum = 0;
  std::size_t count = 0;
  for (int pass = 0; pass < passes; ++pass) {
  TextureSystem* ts = TextureSystem::create(false);
  ts->attribute("max_memory_MB", 4096.0f);
  const ustring file(argv[1]);
  int size[2] = {0, 0}, tile[2] = {0, 0};
  if (!ts->get_texture_info(file, 0, ustring("resolution"), TypeDesc(TypeDesc::INT, 2), size) ||
      !ts->get_texture_info(file, 0, ustring("tile_width"), TypeDesc::INT, &tile[0]) ||
      !ts->get_texture_info(file, 0, ustring("tile_height"), TypeDesc::INT, &tile[1])) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], ts->geterror().c_str());
    return 1;
  }
  const int across = (size[0] + tile[0] - 1) / tile[0], down = (size[1] + tile[1] - 1) / tile[1];
  std::vector<std::pair<int, int>> tiles;
  for (int row = 0; row < down; ++row)
    for (int column = 0; column < across; ++column) tiles.emplace_back(column, row);
  std::shuffle(tiles.begin(), tiles.end(), std::mt19937(20240613u));
  TextureSystem::TextureHandle* handle = ts->get_texture_handle(file);
  std::atomic<std::size_t> next{0};
  std::mutex sumLock;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      TextureSystem::Perthread* info = ts->create_thread_info();
      TextureOpt opt;
      opt.interpmode = TextureOpt::InterpClosest;
      opt.mipmode = TextureOpt::MipModeNoMIP;
      float result[4];
      double local = 0;
      for (std::size_t i; (i = next.fetch_add(16)) < tiles.size();)
        for (std::size_t j = i; j < std::min(i + 16, tiles.size()); ++j) {
          const float s = (static_cast<float>(tiles[j].first * tile[0]) + 1.5f) / static_cast<float>(size[0]);
          const float u = (static_cast<float>(tiles[j].second * tile[1]) + 1.5f) / static_cast<float>(size[1]);
          ts->texture(handle, info, opt, s, u, 0, 0, 0, 0, 4, result);
          local += result[0];
        }
      {
        std::lock_guard<std::mutex> lock(sumLock);
        sum += local;
      }
      ts->destroy_thread_info(info);
    });
  for (std::thread& t : pool) t.join();
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  count += tiles.size();
  TextureSystem::destroy(ts);
  }
  std::printf("oiio_cold threads=%d passes=%d tiles=%zu seconds=%.3f tiles_per_second=%.0f (checksum %.3f)\n", threads,
              passes, count, seconds, static_cast<double>(count) / seconds, sum);
  return 0;
}
