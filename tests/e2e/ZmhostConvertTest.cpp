// zmhost convert: the built module's single conversion driven through the simulated host
// (its modal panel answered as a user would), its files read by independent readers:
// OpenEXR's exrheader and OpenImageIO's iinfo.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "conversion/ConversionTestSupport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using zmtest::run;

// Builds one zmhost convert command line with the module path put last, so args holds the source,
// an optional target and the options as the command would receive them. The text comes back as the
// result, while status receives a wait status: zero means success, and a particular exit code has
// to be taken out with WEXITSTATUS.
std::string zmhost(const std::string& args, int& status) {
  return run(std::string(ZM_ZMHOST_PATH) + " convert " + args + " --module " + ZM_MODULE_PATH, status);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Binary mode keeps the bytes as stored, so two results can be compared for an untouched file. A
// file that can't be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both independent readers take the file for a tiled, mip-mapped OpenEXR file of that
// size, tile edge, compression and channels, with every level down to 1 x 1.
void expectValidTiledFile(const std::string& path, int width, int height, int tile, const std::string& compression,
                          const std::vector<std::string>& channels) {
  // Starts at a failing value, so a status that was never filled in can't pass for success.
  int status = -1;
  const std::string header = run("exrheader '" + path + "'", status);
  EXPECT_EQ(status, 0) << header;
  EXPECT_TRUE(contains(header, "mip-map")) << header;
  EXPECT_TRUE(contains(header, "tile size " + std::to_string(tile) + " by " + std::to_string(tile) + " pixels")) << header;
  EXPECT_TRUE(contains(header, "compression (type compression): " + compression)) << header;
  // An OpenEXR window names its last pixel, not its size: 300 x 200 is printed as (0 0) - (299
  // 199).
  EXPECT_TRUE(contains(header, "dataWindow (type box2i): (0 0) - (" + std::to_string(width - 1) + " " +
                                   std::to_string(height - 1) + ")"))
      << header;
  // The spaces before the name and the comma after it make this match a whole channel name: "R"
  // isn't found in "diffuse.R,". Channels beyond those listed go unnoticed.
  for (const std::string& c : channels) EXPECT_TRUE(contains(header, "    " + c + ", ")) << c << "\n" << header;

  const std::string info = run("iinfo -v '" + path + "'", status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_TRUE(contains(info, "MIP-map levels: " + std::to_string(width) + "x" + std::to_string(height))) << info;
  // The leading space rules out a level whose width merely ends in 1, such as 31x1.
  EXPECT_TRUE(contains(info, " 1x1")) << info;
  EXPECT_TRUE(contains(info, "tile size: " + std::to_string(tile) + " x " + std::to_string(tile))) << info;
  // Leaves out the first letter to catch both "Error" and "error".
  EXPECT_FALSE(contains(info, "rror")) << info;
}

TEST(ZmhostConvert, APictureWithTheOptionsSetOnThePanel) {
  zmtest::TempDir dir;
  convtest::PngSpec spec;
  spec.width = 300;
  spec.height = 200;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  convtest::WritePng(dir / "photo.png", spec);
  int status = -1;
  // No target is given, so the module has to derive it: the checks below expect photo.exr beside
  // photo.png.
  std::string out = zmhost((dir / "photo.png") + " --tile 32 --compression piz --source-gamma 2.2 --target-gamma 2.2", status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(contains(out, (dir / "photo.exr") + "\n")) << out;
  EXPECT_TRUE(contains(out, "Conversion Done.")) << out;  // the module's monitor, drawn as a bar
  expectValidTiledFile(dir / "photo.exr", 300, 200, 32, "piz", {"A", "B", "G", "R"});

  // Converting again: without --yes the user answers no and the file stays as it was.
  const std::string before = slurp(dir / "photo.exr");
  // Asks for a different compression than the first run, so an overwrite would show up in the byte
  // comparison below.
  out = zmhost((dir / "photo.png") + " --compression none", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "exists, would you like to overwrite it?")) << out;
  EXPECT_EQ(slurp(dir / "photo.exr"), before);
  // Without --tile the panel's own choice applies, hence the 64 expected next. Both tile size and
  // compression now differ from the first file, which proves that it was replaced.
  out = zmhost((dir / "photo.png") + " --compression none --yes", status);
  EXPECT_EQ(status, 0) << out;
  expectValidTiledFile(dir / "photo.exr", 300, 200, 64, "none", {"A", "B", "G", "R"});
}

TEST(ZmhostConvert, AScanLineOpenEXRWithLayers) {
  zmtest::TempDir dir;
  // Both corners are inclusive, so this window is 130 x 70 pixels, the size expected of the
  // result.
  const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(129, 69));
  // The value depends on the channel number c: for 6 it is 10 + x, running from 10 to 139, well
  // outside 0 to 1; for 0 to 5 it stays below 1, at most (129 + 69 + 5) / 256.
  convtest::WriteScanlineExr(dir / "render.exr", window,
                             {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"diffuse.R", Imf::HALF},
                              {"diffuse.G", Imf::HALF}, {"diffuse.B", Imf::HALF}, {"depth.Z", Imf::FLOAT}},
                             [](int x, int y, int c) { return c == 6 ? 10.0 + x : (x + y + c) / 256.0; });
  int status = -1;
  const std::string out = zmhost((dir / "render.exr") + " " + (dir / "out/tiled.exr") + " --compression zip", status);
  EXPECT_NE(status, 0) << out;  // no such folder: the writer fails and says so
  EXPECT_TRUE(contains(out, "zantoMap Converter Exception")) << out;
  fs::create_directories(dir / "out");
  // The same command as before; only the folder is new, so the earlier failure came from its
  // absence.
  const std::string again = zmhost((dir / "render.exr") + " " + (dir / "out/tiled.exr") + " --compression zip", status);
  ASSERT_EQ(status, 0) << again;
  EXPECT_TRUE(contains(again, (dir / "out/tiled.exr") + "\n")) << again;
  expectValidTiledFile(dir / "out/tiled.exr", 130, 70, 64, "zip",
                       {"B", "G", "R", "depth.Z", "diffuse.B", "diffuse.G", "diffuse.R"});
  // Counts the folder's entries: the one is tiled.exr itself, and a leftover temporary file would
  // make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);  // nothing half-written
}

// A picture that neither the OpenEXR nor the PNG reader takes, read by a host image
// loader the command installs.
TEST(ZmhostConvert, APictureThroughAHostImageLoader) {
  zmtest::TempDir dir;
  {
    // The enclosing block closes the stream, so the whole picture is on disk before zmhost reads
    // it.
    std::ofstream out(dir / "scan.ppm", std::ios::binary);
    out << "P6\n70 50\n255\n";
    // Three one-byte samples for each pixel, 10500 in all. The cast keeps the low byte, so the
    // ramp wraps: i = 36 gives 252 and i = 37 gives 3.
    for (int i = 0; i < 70 * 50 * 3; ++i) out.put(static_cast<char>(i * 7));
  }
  int status = -1;
  std::string out = zmhost(dir / "scan.ppm", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;  // no loader installed
  EXPECT_TRUE(contains(out, "no reader accepts the file")) << out;
  out = zmhost((dir / "scan.ppm") + " --tile 32 --loader " + ZM_PNM_LOADER, status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(contains(out, (dir / "scan.exr") + "\n")) << out;
  expectValidTiledFile(dir / "scan.exr", 70, 50, 32, "zip", {"B", "G", "R"});
}

TEST(ZmhostConvert, FailuresPrintTheModulesMessageAndExitOne) {
  zmtest::TempDir dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command runs.
  std::ofstream(dir / "notes.txt") << "not a picture";
  int status = -1;
  std::string out = zmhost(dir / "notes.txt", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "no reader accepts the file")) << out;

  convtest::PngSpec spec;
  convtest::WritePng(dir / "p.png", spec);
  // With --yes the overwrite question can't be what stops the run; the refusal has to come from
  // source and target being the same file.
  out = zmhost((dir / "p.png") + " " + (dir / "p.png") + " --yes", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_TRUE(contains(out, "The target is the source file itself!")) << out;
  // A value the panel doesn't offer ends with exit code 2, which sets it apart from the 1 of a
  // conversion that was refused or failed.
  out = zmhost((dir / "p.png") + " --tile 48", status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << out;
  EXPECT_TRUE(contains(out, "no tile size 48; the panel offers 32x32, 64x64, 128x128, 256x256, 512x512")) << out;
}

}  // namespace
