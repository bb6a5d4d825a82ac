// zmhost info: a file opened through the built module's core services table, as every
// server opens one.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfTiledOutputFile.h>

#include <string>
#include <vector>

#include "conversion/ConversionTestSupport.h"
#include "conversion/PNGReader.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using zmtest::run;

// Takes the module as a plain second argument, where convert wants --module. As there, status is a
// wait status and zero means success.
std::string info(const std::string& path, int& status) {
  return run(std::string(ZM_ZMHOST_PATH) + " info " + path + " " + ZM_MODULE_PATH, status);
}

// Another tool's tiled file: levels rounded up, tiles of 32, two channels.
void writeRoundUp(const std::string& path, int width, int height) {
  // The far corner is inclusive, hence the - 1 on both sides.
  Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(width - 1, height - 1));
  Imf::Header header(window, window);
  header.channels().insert("Y", Imf::Channel(Imf::FLOAT));
  header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
  // Rounding up decides the level count: a width of 100 goes 100, 50, 25, 13, 7, 4, 2, 1, which is
  // eight levels, where rounding down would give seven.
  header.setTileDescription(Imf::TileDescription(32, 32, Imf::MIPMAP_LEVELS, Imf::ROUND_UP));
  Imf::TiledOutputFile out(path.c_str(), header);
  // Mip-map levels shrink both sides together, so one number l names a level. Each needs buffers
  // of its own size.
  for (int l = 0; l < out.numLevels(); ++l) {
    const int w = out.levelWidth(l), h = out.levelHeight(l);
    std::vector<float> y(static_cast<std::size_t>(w) * h, 0.5f), z(y.size(), 0.25f);
    Imf::FrameBuffer fb;
    // The strides are in bytes: 4 from one float to the next and 4 * w from one row to the next.
    // The slice only points into y, which therefore has to outlive writeTiles.
    fb.insert("Y", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(y.data()), 4, 4 * w));
    fb.insert("Z", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(z.data()), 4, 4 * w));
    out.setFrameBuffer(fb);
    // Tile ranges include their last index. Level 0 of a 100 x 60 picture has 4 x 2 tiles, so the
    // ranges are 0 to 3 and 0 to 1.
    out.writeTiles(0, out.numXTiles(l) - 1, 0, out.numYTiles(l) - 1, l);
  }
}

// The added line break pins the end of the line, so "channels: 4" doesn't match "channels: 40".
// The start isn't pinned.
bool has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(ZmhostInfo, DescribesAFileOfOurOwnWriter) {
  zmtest::TempDir dir;
  convtest::PngSpec spec;
  spec.width = 100;
  spec.height = 60;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  convtest::WritePng(dir / "src.png", spec);
  PNGReader reader(dir / "src.png");
  convtest::RecordingMonitor monitor;
  // Converts in this process, without zmhost, and sets only the tile size; the zip compression
  // expected below is the default.
  ASSERT_TRUE(convtest::Convert(reader, dir / "ours.exr", monitor, {.tile = 32}));
  int status = -1;
  const std::string out = info(dir / "ours.exr", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(has(out, "name: ours.exr")) << out;
  EXPECT_TRUE(has(out, "file: " + (dir / "ours.exr"))) << out;
  EXPECT_TRUE(has(out, "type: OpenEXR")) << out;
  EXPECT_TRUE(has(out, "size: 100 x 60")) << out;
  EXPECT_TRUE(has(out, "levels: 8 (tiles 32 x 32)")) << out;  // levels rounded up
  EXPECT_TRUE(has(out, "channels: 4")) << out;
  EXPECT_TRUE(has(out, "pixel format: 16bit float (2 bytes)")) << out;
  EXPECT_TRUE(has(out, "compression: zip (1:1)")) << out;
  EXPECT_NE(out.find("RGBA (4), RGB (3), Average (3), Luminance (3)"), std::string::npos) << out;
  EXPECT_TRUE(has(out, "memory used: 896.00 Bytes")) << out;  // 128 + 8 x 96, no tile loaded
}

TEST(ZmhostInfo, DescribesAnotherToolsRoundUpFileAndRefusesScanLines) {
  zmtest::TempDir dir;
  writeRoundUp(dir / "up.exr", 100, 60);
  int status = -1;
  std::string out = info(dir / "up.exr", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(has(out, "size: 100 x 60")) << out;
  EXPECT_TRUE(has(out, "levels: 8 (tiles 32 x 32)")) << out;  // 128, 64, ..., 1 across
  EXPECT_TRUE(has(out, "channels: 2")) << out;
  EXPECT_TRUE(has(out, "pixel format: 32bit float (4 bytes)")) << out;
  // Y and Z form no colour group, so each is listed alone with its one channel.
  EXPECT_NE(out.find("Y (1), Z (1)"), std::string::npos) << out;

  Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(7, 7));
  Imf::Header header(window, window);
  header.channels().insert("R", Imf::Channel(Imf::FLOAT));
  std::vector<float> pixels(64, 0.5f);
  Imf::FrameBuffer fb;
  // One row is 8 floats of 4 bytes, hence the stride of 32.
  fb.insert("R", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels.data()), 4, 32));
  {
    // The file is complete only once this object is destroyed, so the block has to end before info
    // opens it.
    Imf::OutputFile scan((dir / "scan.exr").c_str(), header);
    scan.setFrameBuffer(fb);
    scan.writePixels(8);
  }
  out = info(dir / "scan.exr", status);
  EXPECT_NE(status, 0);
  // Compares the whole output, so a refused file must print this one line and no part of a
  // description.
  EXPECT_EQ(out, "zmhost: " + (dir / "scan.exr") + ": not a complete tiled, mip-mapped OpenEXR file\n");
  out = info(dir / "missing.exr", status);
  EXPECT_NE(status, 0);
}

}  // namespace
