// Files the benchmarks sample: a directory only this user can reach (so a reused file
// cannot be planted or swapped), and a square tiled, mip-mapped RGBA half image of
// uncorrelated values written there whole under its final name.
#pragma once
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfTiledOutputFile.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline std::string privateDirectory() {
  const std::string dir = "/tmp/zantomap-bench-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error("cannot create " + dir);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0)
    throw std::runtime_error(dir + " is not a private directory of this user");
  return dir;
}

inline void writeRGBAHalf(const std::string& path, int size, int tile) {
  Imf::Header header(size, size);
  header.compression() = Imf::NO_COMPRESSION;
  const char* names[] = {"A", "B", "G", "R"};
  for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::HALF));
  header.setTileDescription(Imf::TileDescription(tile, tile, Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN));
  Imf::TiledOutputFile out(path.c_str(), header);
  for (int level = 0; level < out.numLevels(); ++level) {
    const int w = out.levelWidth(level), h = out.levelHeight(level);
    std::vector<half> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = half(static_cast<float>((i * 2654435761u) & 1023u) / 1023.0f);
    Imf::FrameBuffer fb;
    for (int c = 0; c < 4; ++c)
      fb.insert(names[c], Imf::Slice::Make(Imf::HALF, &pixels[static_cast<std::size_t>(c)], Imath::V2i(0, 0),
                                           static_cast<std::int64_t>(w), static_cast<std::int64_t>(h), std::size_t{8},
                                           std::size_t{8} * static_cast<std::size_t>(w)));
    out.setFrameBuffer(fb);
    out.writeTiles(0, out.numXTiles(level) - 1, 0, out.numYTiles(level) - 1, level);
  }
}

// The image at `name` in the private directory, written afresh (beside it, then renamed).
inline std::string freshRGBAHalf(const std::string& name, int size, int tile) {
  const std::string path = privateDirectory() + "/" + name;
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  writeRGBAHalf(temp, size, tile);
  if (rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + temp);
  return path;
}

}  // namespace bench
