/*
 * Checks which OpenEXR files are accepted, how their channels are sorted into layers, and what
 * tile and thumbnail reads return, against files written for the purpose. Most tests take one
 * path: an ExrLayout describes a file, a testimg writer fills it from a function of channel, level
 * and position, an EXRProvider opens it, and the results are compared with that same function.
 * Tile reads go into a SimpleImage that first takes its channels from the provider's list. The
 * ImageProvider tests use a source in memory instead, so they reach the shared base behaviour
 * without a file.
 */
#include <ImfTiledInputFile.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "TestImages.h"
#include "core/EXRProvider.h"
#include "core/ExrHeaderCheck.h"
#include "core/MemoryCharges.h"
#include "core/SimpleImage.h"
#include "core/zantoCoreImage.h"
#include "support/AddressSpaceCeiling.h"
#include "support/CraftedFiles.h"

namespace {

using testimg::ExrLayout;

// Flattens the layers to their names in list order, so one comparison covers both the content and
// the order and a mismatch prints whole lists.
std::vector<std::string> layerNames(const LayerList& layers) {
  std::vector<std::string> names;
  for (const Layer& layer : layers) names.push_back(layer.GetName());
  return names;
}

std::vector<std::string> groupNames(const Layer& layer) {
  std::vector<std::string> names;
  for (const auto& group : layer) names.push_back(group->GetName());
  return names;
}

// The group's channels as positions in the source's channel list, in the group's own order. That
// list is sorted by name, so the numbers differ from the order in which a test declares its
// channels.
std::vector<int> indexes(const ChannelGroup& group) {
  std::vector<int> out;
  for (int k = 0; k < group.GetNumChannels(); ++k) out.push_back(group.GetIndex(k));
  return out;
}

class EXRProviderTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the directory object is constructed
  // anew each time and tests can reuse names such as up.exr.
  testimg::TempDir dir;
};

TEST_F(EXRProviderTest, AcceptsOnlyCompleteSingleTiledMipMappedFiles) {
  ExrLayout mip;
  ExrLayout up;
  // Neither side is a power of two, so the rounding mode changes the level sizes: 50, 25, 13
  // rounding up, where rounding down gives 50, 25, 12.
  up.width = 50;
  up.height = 37;
  up.rounding = Imf::ROUND_UP;
  ExrLayout one = mip;
  one.mode = Imf::ONE_LEVEL;
  ExrLayout rip = mip;
  rip.mode = Imf::RIPMAP_LEVELS;
  testimg::writeTiled(dir / "mip.exr", mip);
  testimg::writeTiled(dir / "up.exr", up);
  testimg::writeTiled(dir / "one.exr", one);
  testimg::writeTiled(dir / "rip.exr", rip);
  testimg::writeScanline(dir / "scan.exr", mip);
  testimg::writeMultiPart(dir / "multi.exr", mip);
  testimg::writeDeepTiled(dir / "deep.exr", mip);
  testimg::writeText(dir / "text.exr", "not an image at all\n");

  // All files but missing.exr were written above. A file that is absent or of another kind must
  // give false here, not an exception.
  const std::pair<const char*, bool> cases[] = {
      {"mip.exr", true},   {"up.exr", true},     {"one.exr", false},  {"rip.exr", false},    {"scan.exr", false},
      {"multi.exr", false}, {"deep.exr", false}, {"text.exr", false}, {"missing.exr", false},
  };
  for (const auto& [name, accepted] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EXRProvider::Accept(dir / name), accepted);
    // The general entry point has to agree with the EXR check for each file, refusals included.
    EXPECT_EQ(ImageProvider::Accept(dir / name, true), accepted);
  }
}

TEST_F(EXRProviderTest, IncompleteFileIsRefusedAndOpensAsAnEmptySource) {
  const std::string path = dir / "partial.exr";
  testimg::writeTiled(path, ExrLayout{}, testimg::defaultValue, 1);  // level 0 only
  EXPECT_FALSE(EXRProvider::Accept(path));
  // Constructing from a refused file must not throw; the failure shows through IsOpen and the
  // empty answers below.
  EXRProvider source(path);
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.GetNumChannels(), 0);
  EXPECT_EQ(source.GetFileName(), std::string());
  for (bool colour : {false, true}) {
    // Both layerings still hold one layer, with no groups in it, so a caller that takes element 0
    // without looking at the size stays within the list.
    ASSERT_EQ(source.GetLayers(colour).size(), 1u);
    EXPECT_TRUE(source.GetLayers(colour)[0].empty());
  }
  SimpleImage tile(16, 16);
  EXPECT_FALSE(source.ReadTile(&tile, 0, 0, 0));
}

TEST_F(EXRProviderTest, FileCutInsideItsHeaderThrowsFromAccept) {
  const std::string path = dir / "cut.exr";
  testimg::writeTiled(path, ExrLayout{});
  // An OpenEXR file starts with 8 bytes of magic number and version, so 40 bytes keep a valid
  // start and break off among the header attributes. Unlike a text file, which gives false, this
  // one raises an exception that callers of Accept must expect.
  std::filesystem::resize_file(path, 40);
  EXPECT_THROW(EXRProvider::Accept(path), std::exception);
}

TEST_F(EXRProviderTest, SizesLevelsAndTilesComeFromTheFile) {
  ExrLayout layout;
  layout.width = 50;
  layout.height = 37;
  layout.tileWidth = 16;
  layout.tileHeight = 8;
  layout.rounding = Imf::ROUND_UP;
  // The data window runs from 10 to 59 and from -5 to 31. A width taken from its maximum alone
  // would be 60 instead of 50, so the origin has to be subtracted.
  layout.originX = 10;
  layout.originY = -5;
  testimg::writeTiled(dir / "up.exr", layout);
  EXRProvider source(dir / "up.exr");
  ASSERT_TRUE(source.IsOpen());
  EXPECT_EQ(source.GetWidth(), 50);
  EXPECT_EQ(source.GetHeight(), 37);
  EXPECT_EQ(source.GetTileWidth(), 16);
  EXPECT_EQ(source.GetTileHeight(), 8);
  EXPECT_EQ(source.GetNumLevels(), 7);  // 50, 25, 13, 7, 4, 2, 1 rounding up
  EXPECT_EQ(source.GetLevelWidth(2), 13);
  // Height halves rounding up as well: 37, 19, 10.
  EXPECT_EQ(source.GetLevelHeight(2), 10);
  // Partial tiles count: 50 / 16 is 3.125, so 4 columns, and 37 / 8 is 4.625, so 5 rows. Level 6
  // is a single pixel and still has one tile.
  EXPECT_EQ(source.GetNumTilesX(0), 4);
  EXPECT_EQ(source.GetNumTilesY(0), 5);
  EXPECT_EQ(source.GetNumTilesX(6), 1);
  EXPECT_STREQ(source.GetTypeName(), "OpenEXR");
  EXPECT_EQ(source.GetCompression(), 1);
  int tw = 0, th = 0, levels = 0;
  EXPECT_TRUE(source.getMetrics(tw, th, levels, 0.0));
  EXPECT_EQ(tw, 16);
  EXPECT_EQ(th, 8);
  EXPECT_EQ(levels, 7);
}

TEST_F(EXRProviderTest, ChannelNamesSplitIntoLayersAtTheirLastDot) {
  ExrLayout layout;
  // Declared out of order on purpose of the sort below: the file lists channels by name, and a dot
  // sorts before capitals, capitals before small letters.
  layout.channels = {{"diffuse.R", Imf::HALF}, {"R", Imf::HALF}, {".R", Imf::HALF}, {"a.b.", Imf::HALF},
                     {"a.b.c", Imf::HALF}};
  testimg::writeTiled(dir / "names.exr", layout);
  EXRProvider source(dir / "names.exr");
  ASSERT_EQ(source.GetNumChannels(), 5);
  std::vector<std::string> channelNames;
  for (const NamedImageChannel* c : source.GetChannelList()) channelNames.push_back(c->GetName());
  EXPECT_EQ(channelNames, (std::vector<std::string>{".R", "R", "a.b.", "a.b.c", "diffuse.R"}));

  const LayerList& groups = source.GetLayers(false);
  // The text before the last dot is the layer and the rest is the group, so a.b.c becomes c in
  // a.b. A name with nothing before its last dot (.R) or nothing after it (a.b.) is not split and
  // stays whole in (none).
  EXPECT_EQ(layerNames(groups), (std::vector<std::string>{"(none)", "a.b", "diffuse"}));
  EXPECT_EQ(groupNames(groups[0]), (std::vector<std::string>{".R", "R", "a.b."}));
  EXPECT_EQ(groupNames(groups[1]), (std::vector<std::string>{"c"}));
  // The index counts in the sorted list, not within the layer: .R is 0, R is 1, a.b. is 2, a.b.c
  // is 3 and diffuse.R is 4.
  EXPECT_EQ(indexes(*groups[1][0]), (std::vector<int>{3}));
  EXPECT_EQ(groupNames(groups[2]), (std::vector<std::string>{"R"}));
  EXPECT_EQ(indexes(*groups[2][0]), (std::vector<int>{4}));

  const LayerList& colours = source.GetLayers(true);
  EXPECT_EQ(layerNames(colours), (std::vector<std::string>{"(none)", "a.b"}));  // diffuse has only R
  // Plain R is gone because it is a colour component without its G and B. The name .R is not the
  // same as R, so it stays as a channel of its own.
  EXPECT_EQ(groupNames(colours[0]), (std::vector<std::string>{".R", "a.b."}));
}

TEST_F(EXRProviderTest, GroupsOfALayerCombinedFirstThenEveryChannel) {
  ExrLayout layout;
  // Three situations in one file: a full RGBA set in the unnamed layer, an incomplete set in rg,
  // and channels in yz that are no colour components. Sorted, the indexes are A 0, B 1, G 2, R 3,
  // rg.G 4, rg.R 5, yz.Y 6, yz.Z 7.
  layout.channels = {{"R", Imf::HALF},    {"G", Imf::HALF},    {"B", Imf::HALF},    {"A", Imf::HALF},
                     {"rg.R", Imf::HALF}, {"rg.G", Imf::HALF}, {"yz.Y", Imf::HALF}, {"yz.Z", Imf::HALF}};
  testimg::writeTiled(dir / "layers.exr", layout);
  EXRProvider source(dir / "layers.exr");

  const LayerList& groups = source.GetLayers(false);
  ASSERT_EQ(layerNames(groups), (std::vector<std::string>{"(none)", "rg", "yz"}));
  EXPECT_EQ(groupNames(groups[0]),
            (std::vector<std::string>{"RGBA", "RGB", "Average", "Luminance", "A", "B", "G", "R"}));
  // File order A, B, G, R: the group keeps red, green, blue, alpha order.
  EXPECT_EQ(indexes(*groups[0][0]), (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(groups[0][2]->GetType(), ChannelGroup::Average);
  EXPECT_EQ(groups[0][3]->GetType(), ChannelGroup::Luminance);
  // Without a blue channel rg gets no combined group, just its channels in file order.
  EXPECT_EQ(groupNames(groups[1]), (std::vector<std::string>{"G", "R"}));
  EXPECT_EQ(groupNames(groups[2]), (std::vector<std::string>{"Y", "Z"}));

  const LayerList& colours = source.GetLayers(true);
  // The colour list leaves out rg altogether, since both its channels are components of an
  // incomplete colour, while Y and Z can each stand alone.
  ASSERT_EQ(layerNames(colours), (std::vector<std::string>{"(none)", "yz"}));
  EXPECT_EQ(groupNames(colours[0]), (std::vector<std::string>{"Colour", "A"}));
  // Red, green and blue without alpha, which is offered as a separate group.
  EXPECT_EQ(indexes(*colours[0][0]), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(groupNames(colours[1]), (std::vector<std::string>{"Y", "Z"}));
}

TEST_F(EXRProviderTest, PixelFormatIsTheLastChannelsType) {
  struct Case {
    std::vector<std::pair<std::string, Imf::PixelType>> channels;
    Pixel::Type format;
    const char* name;
    int depth;
  };
  // The last channel is the last by name. The first case sorts to B, G, R, Z, so the one FLOAT
  // channel decides against three HALF ones. An unsigned int file reports Pixel::Int, which has no
  // format name and gives depth 1 although its samples take 4 bytes.
  const Case cases[] = {
      {{{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"Z", Imf::FLOAT}}, Pixel::Float, "32bit float", 4},
      {{{"R", Imf::FLOAT}, {"A", Imf::HALF}}, Pixel::Float, "32bit float", 4},  // R sorts last
      {{{"Y", Imf::HALF}}, Pixel::Half, "16bit float", 2},
      {{{"id", Imf::UINT}}, Pixel::Int, "*undefined*", 1},
  };
  for (const Case& c : cases) {
    ExrLayout layout;
    layout.channels = c.channels;
    // The first two cases share a format name and so a path. The provider of one pass is destroyed
    // at the end of that pass, before the next pass writes over the file.
    const std::string path = dir / (std::string("format-") + c.name + ".exr");
    testimg::writeTiled(path, layout);
    EXRProvider source(path);
    EXPECT_EQ(source.getPixelFormat(), c.format) << c.name;
    EXPECT_STREQ(source.getPixelFormatName(), c.name);
    EXPECT_EQ(source.getPixelFormatDepth(), c.depth) << c.name;
  }
}

TEST_F(EXRProviderTest, ReadTilePutsTheTilesTopLeftPixelAtSampleZero) {
  ExrLayout layout;
  layout.width = 50;
  layout.height = 37;
  layout.tileWidth = 16;
  layout.tileHeight = 8;
  layout.originX = 7;
  layout.originY = 3;
  layout.channels = {{"F", Imf::FLOAT}, {"H", Imf::HALF}, {"U", Imf::UINT}};
  testimg::writeTiled(dir / "tiles.exr", layout);
  EXRProvider source(dir / "tiles.exr");
  ASSERT_TRUE(source.IsOpen());

  struct TileCase {
    int tx, ty, level;
  };
  // The third case is the corner tile of level 0, which holds 50 - 48 = 2 columns and 37 - 32 = 5
  // rows of picture. The fourth is cut on the right at level 1, where 25 - 16 = 9 columns remain.
  for (const TileCase& t : {TileCase{0, 0, 0}, TileCase{1, 2, 0}, TileCase{3, 4, 0}, TileCase{1, 0, 1}, TileCase{0, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << "tile " << t.tx << "," << t.ty << " level " << t.level);
    SimpleImage tile(16, 8);
    // Needed before ReadTile: it gives the tile the source's channels in file order, so 0 is F, 1
    // is H and 2 is U in the reads below.
    tile.CopyChannelSetup(source.GetChannelList());
    ASSERT_TRUE(source.ReadTile(&tile, t.tx, t.ty, t.level));
    const int w = source.GetLevelWidth(t.level), h = source.GetLevelHeight(t.level);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const int px = t.tx * 16 + x, py = t.ty * 8 + y;
        if (px >= w || py >= h) continue;  // beyond a partial edge tile
        // Positions count from the level's own corner, so the window origin of 7, 3 does not
        // enter. A reader that forgot to add it for OpenEXR would return shifted values here.
        const float v = testimg::defaultValue(0, t.level, px, py);
        float f = 0;
        tile.GetChannel(0)->GetStore()->ReadPixel(f, x, y);
        EXPECT_EQ(f, v);
        tile.GetChannel(1)->GetStore()->ReadPixel(f, x, y);
        // The expected value goes through half as well, because the file stored it with that
        // rounding.
        EXPECT_EQ(f, static_cast<float>(half(testimg::defaultValue(1, t.level, px, py))));
        int u = 0;
        tile.GetChannel(2)->GetStore()->ReadPixel(u, x, y);
        EXPECT_EQ(u, static_cast<int>(testimg::defaultValue(2, t.level, px, py)));
      }
  }
}

TEST_F(EXRProviderTest, ReadPixmapReadsTheCoarsestLevelLargerThanThePicture) {
  ExrLayout layout;
  layout.width = layout.height = 4096;
  layout.tileWidth = layout.tileHeight = 256;
  layout.channels = {{"L", Imf::HALF}, {"X", Imf::HALF}};
  // L holds the level number, X the texel column within the level.
  testimg::writeTiled(dir / "big.exr", layout,
                      [](int c, int level, int x, int) { return c == 0 ? static_cast<float>(level) : static_cast<float>(x); });
  EXRProvider source(dir / "big.exr");
  // From 4096 down to 1 by halving: log2(4096) + 1 = 13 levels.
  ASSERT_EQ(source.GetNumLevels(), 13);

  // Two interleaved floats per pixel. The file holds no negative value, so a -1 that survives
  // marks a pixel that was not written.
  std::vector<float> pixels(100 * 100 * 2, -1.0f);
  ASSERT_TRUE(source.ReadPixmap(pixels.data(), 100, 100));
  for (int i = 0; i < 100 * 100; ++i) ASSERT_EQ(pixels[2 * i], 5.0f) << i;  // 128 x 128
  EXPECT_EQ(pixels[2 * 0 + 1], 0.0f);
  EXPECT_EQ(pixels[2 * 99 + 1], 126.0f);  // rx = 1.28: (int)(99 x 1.28)
  // The same column on row 57 gives the same value, so the row does not leak into the column.
  EXPECT_EQ(pixels[2 * (57 * 100 + 99) + 1], 126.0f);

  std::vector<float> row(4096 * 2, -1.0f);
  ASSERT_TRUE(source.ReadPixmap(row.data(), 4096, 1));  // no level is wider: level 0
  EXPECT_EQ(row[0], 0.0f);
  // Here rx is 1 and the last pixel reads column 4095. Halves step by 2 between 2048 and 4096, so
  // the stored value is rounded, and the expected one must be rounded alike.
  EXPECT_EQ(row[2 * 4095 + 1], static_cast<float>(half(4095.0f)));
}

// The level is read in level coordinates from its data-window origin, whatever the
// origin and the sample types.
TEST_F(EXRProviderTest, ReadPixmapOfAWindowOffTheOrigin) {
  const ExrLayout layout{.width = 40, .height = 24, .tileWidth = 16, .tileHeight = 8, .rounding = Imf::ROUND_UP,
                         .originX = 7, .originY = -3, .channels = {{"F", Imf::FLOAT}, {"U", Imf::UINT}}};
  testimg::writeTiled(dir / "window.exr", layout);
  EXRProvider source(dir / "window.exr");
  ASSERT_TRUE(source.IsOpen());
  std::vector<float> pixels(10 * 6 * 2, -1.0f);
  // Level 2 is 10 x 6, exactly the size of the picture, and is passed over: a level has to be
  // larger, not equal.
  ASSERT_TRUE(source.ReadPixmap(pixels.data(), 10, 6));  // level 1, 20 x 12: rx = ry = 2
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      for (int c = 0; c < 2; ++c) {
        // Pixel 9, 5 of the picture comes from texel 18, 10 of level 1, counted from the corner of
        // the window.
        const float value = testimg::defaultValue(c, 1, 2 * x, 2 * y);
        // The unsigned int channel reads as its value.
        const float expected = c == 0 ? value : Pixel::Convert<float>(static_cast<int>(value));
        ASSERT_EQ(pixels[static_cast<std::size_t>((y * 10 + x) * 2 + c)], expected) << x << ", " << y << " channel " << c;
      }
}

// The thumbnail of a strip too thin for any reduced level (1,048,576 x 32: no level is
// higher than the picture) samples level 0, reading only the tiles under its samples, one
// at a time: the address space may grow by 32 MB, where the whole level takes 64 MB.
TEST_F(EXRProviderTest, ThumbnailOfAThinStripReadsTileByTile) {
  const int width = 1 << 20, height = 32, tileSize = 64;
  const std::string path = dir / "strip.exr";
  {
    // Tile by tile, every sample of a tile level + 1, plus 0.5 in odd tile columns.
    Imf::Header header(width, height);
    header.channels().insert("Y", Imf::Channel(Imf::HALF));
    // Level 0 is 2^20 / 64 = 16384 tile columns in a single row, since the height of 32 fits in
    // one tile.
    header.setTileDescription(Imf::TileDescription(tileSize, tileSize, Imf::MIPMAP_LEVELS, Imf::ROUND_DOWN));
    header.compression() = Imf::RLE_COMPRESSION;
    Imf::TiledOutputFile out(path.c_str(), header);
    std::vector<half> tile(tileSize * tileSize);
    for (int level = 0; level < out.numLevels(); ++level)
      for (int ty = 0; ty < out.numYTiles(level); ++ty)
        for (int tx = 0; tx < out.numXTiles(level); ++tx) {
          // Level 0 holds 1.0 and 1.5, and coarser levels start at 2.0, so a value shows both a
          // wrong level and a tile column off by one.
          std::fill(tile.begin(), tile.end(), half(static_cast<float>(level + 1) + (tx % 2 ? 0.5f : 0.0f)));
          Imf::FrameBuffer frame;
          // The last two arguments make the coordinates relative to the tile. That lets every tile
          // be written from the same small buffer; otherwise the base address would have to be
          // shifted for each tile.
          frame.insert("Y", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(tile.data()), sizeof(half),
                                       sizeof(half) * tileSize, 1, 1, 0.0, true, true));
          out.setFrameBuffer(frame);
          out.writeTile(tx, ty, level);
        }
  }
  // The writer's block has ended, so its destructor has completed the file with the tile offsets.
  // Opened any earlier, the file would be incomplete.
  EXRProvider source(path);
  ASSERT_TRUE(source.IsOpen());
  // Allocated before the ceiling is set, so the picture's own memory does not count against the 32
  // MB.
  std::vector<float> pixels(100 * 100, -1.0f);
  {
    zmtest::AddressSpaceCeiling ceiling(32u << 20);
    ASSERT_TRUE(source.ReadPixmap(pixels.data(), 100, 100));
  }
  const float rx = static_cast<float>(width) / 100.0f;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      // Repeats the sampling in float. For x = 1, 10485.76 becomes texel 10485, which lies in tile
      // column 163, an odd one, so 1.5 is expected. The row has no influence because there is one
      // tile row.
      const int column = static_cast<int>(static_cast<float>(x) * rx) / tileSize;
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * 100 + x)], column % 2 ? 1.5f : 1.0f) << x << ", " << y;
    }
}

// Headers of a few bytes that claim gigabytes (an attribute, a preview, a string, an
// offset table, a scan-line buffer) are refused before OpenEXR reads them, with little
// memory; so are tiles above the stated edge, which would cost 512 MB a channel.
TEST_F(EXRProviderTest, TinyHeadersClaimingGigabytesAreRefused) {
  std::vector<crafted::Claim> claims = crafted::exrClaims();
  claims.push_back({"1 x 1 pixels in tiles of 16384 x 16384", crafted::exrTiled(1, 1, 16384, 16384)});
  for (const crafted::Claim& c : claims) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "claims.exr";
    crafted::writeFile(path, c.bytes);
    // Set after the file is written, so that it limits the check alone, and lifted at the end of
    // each pass.
    zmtest::AddressSpaceCeiling ceiling(64u << 20);
    // A failed allocation throws std::bad_alloc, which is no std::runtime_error. It would pass
    // this handler and fail the test, so running into the ceiling does not count as a refusal.
    try {
      EXRProvider::Accept(path);
      ADD_FAILURE() << "the header was believed";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("damaged OpenEXR header"), std::string::npos) << e.what();
    }
  }
  // Confirms that the file itself is tiny, so its size gives no hint of the memory it claims.
  EXPECT_LT(crafted::exrTiled(1, 1, 16384, 16384).size(), 400u);
}

// Tiles of the stated edge around a picture of one pixel are taken, and a tile costs what
// its level needs (one sample), not the declared tile size (16 M samples).
TEST_F(EXRProviderTest, ATileIsNoLargerThanItsLevel) {
  const std::string path = dir / "one.exr";
  crafted::writeFile(path, crafted::exrTiled(1, 1, exrcheck::kMaxTileEdge, exrcheck::kMaxTileEdge));
  ASSERT_TRUE(zantoCoreImage::ValidFile(path.c_str()));
  zantoCoreImage image(path.c_str());
  ASSERT_NE(image.GetSource(), nullptr);
  // Taken after opening and before the first texel, so the difference below is the charge of the
  // tile alone.
  const std::uint64_t empty = image.usedMemory();
  ChannelGroup group(std::string("Y"), 0, ChannelGroup::Plain);
  float v = -1;
  // Asking for one texel makes the image load the tile that holds it.
  image.GetLevel(0)->getTexel(&v, 0, 0, &group, 1);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(image.usedMemory() - empty, MemoryCharge::Tile(1, 1, 1, 2)) << "one tile of one half sample";
}

TEST(ImageProvider, SetFileNameKeepsThePartAfterTheLastSlash) {
  // The forward slash is the one separator: colons and backslashes stay part of the name, and a
  // path that ends in a slash has an empty name. The full path is kept unchanged beside it.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/c.exr", "c.exr"}, {"/maps/C:image.exr", "C:image.exr"}, {"plain.exr", "plain.exr"},
      {"/maps/back\\slash.exr", "back\\slash.exr"}, {"/trailing/", ""},
  };
  testimg::MemoryProvider source(4, 4, 4, 4, 3, {{"Y", Pixel::Float}});
  for (const auto& [path, name] : cases) {
    source.SetFileName(path);
    EXPECT_EQ(source.GetName(), name);
    EXPECT_STREQ(source.GetFileName(), path);
  }
}

TEST(ImageProvider, PixelFormatNamesAndDepths) {
  const std::tuple<Pixel::Type, const char*, int> cases[] = {
      {Pixel::UChar, "8bit", 1},       {Pixel::Short, "16bit", 2},       {Pixel::Int, "*undefined*", 1},
      {Pixel::None, "*undefined*", 1}, {Pixel::Half, "16bit float", 2}, {Pixel::Float, "32bit float", 4},
  };
  for (const auto& [type, name, depth] : cases) {
    // With a single channel, its type is the format of the whole source.
    testimg::MemoryProvider source(4, 4, 4, 4, 3, {{"Y", type}});
    EXPECT_STREQ(source.getPixelFormatName(), name);
    EXPECT_EQ(source.getPixelFormatDepth(), depth) << name;
  }
}

TEST(ImageProvider, DefaultLayeringByChannelCount) {
  using Names = std::vector<std::string>;
  struct Case {
    std::vector<std::pair<std::string, Pixel::Type>> channels;
    Names groups, colours;
  };
  // The names a to d say nothing about colour, so position decides. Four channels are taken as
  // red, green, blue and alpha, three as a colour without alpha. Two make no colour at all, and a
  // single one is offered in both lists.
  const Case cases[] = {
      {{{"a", Pixel::Float}, {"b", Pixel::Float}, {"c", Pixel::Float}, {"d", Pixel::Float}},
       {"RGBA", "RGB", "Average", "Luminance", "a", "b", "c", "d"},
       {"Colour", "d"}},
      {{{"a", Pixel::Float}, {"b", Pixel::Float}, {"c", Pixel::Float}}, {"RGB", "Average", "Luminance", "a", "b", "c"}, {"Colour"}},
      {{{"a", Pixel::Float}, {"b", Pixel::Float}}, {"a", "b"}, {}},
      {{{"a", Pixel::Float}}, {"a"}, {"a"}},
  };
  for (const Case& c : cases) {
    testimg::MemoryProvider source(4, 4, 4, 4, 3, c.channels);
    // The base class leaves its one layer unnamed, where the EXR source writes (none).
    ASSERT_EQ(layerNames(source.GetLayers(false)), Names{""});
    EXPECT_EQ(groupNames(source.GetLayers(false)[0]), c.groups);
    EXPECT_EQ(groupNames(source.GetLayers(true)[0]), c.colours);
  }
}

// Tiles are decoded by the library's core reader (B44 and DWA files by its tiled reader): for
// every compression, partial edge tiles and all three sample types included, a tile
// holds what the tiled reader reads, bit for bit.
TEST_F(EXRProviderTest, TilesHoldWhatTheTiledReaderReads) {
  // The unsigned int values stay whole and below 50,000, which float holds exactly. The others run
  // from -2 to about 5.4, so negative numbers and fractions that need rounding are covered.
  const auto value = [](int c, int level, int x, int y) {
    return c == 2 ? static_cast<float>(x * 1000 + y + level)  // the UINT channel
                  : static_cast<float>((x * 13 + y * 7 + c * 5 + level) % 97) / 13.0f - 2.0f;
  };
  const Imf::Compression compressions[] = {Imf::NO_COMPRESSION, Imf::RLE_COMPRESSION,  Imf::ZIPS_COMPRESSION,
                                           Imf::ZIP_COMPRESSION, Imf::PIZ_COMPRESSION,  Imf::PXR24_COMPRESSION,
                                           Imf::B44_COMPRESSION, Imf::B44A_COMPRESSION, Imf::DWAA_COMPRESSION,
                                           Imf::DWAB_COMPRESSION};
  for (Imf::Compression compression : compressions) {
    SCOPED_TRACE(testing::Message() << "compression " << compression);
    ExrLayout layout{.width = 50, .height = 37, .tileWidth = 16, .tileHeight = 8, .originX = -3, .originY = 5,
                     .channels = {{"H", Imf::HALF}, {"F", Imf::FLOAT}, {"U", Imf::UINT}},
                     .compression = compression};
    const std::string path = dir / ("c" + std::to_string(static_cast<int>(compression)) + ".exr");
    testimg::writeTiled(path, layout, value);
    EXRProvider source(path);
    ASSERT_TRUE(source.IsOpen()) << compression;
    // The comparison is with a second reader and not with the written values, because some of
    // these compressions lose precision. Both readers must then lose it in the same way.
    Imf::TiledInputFile reference(path.c_str(), 0);
    for (int level = 0; level < source.GetNumLevels(); ++level)
      for (int ty = 0; ty < source.GetNumTilesY(level); ++ty)
        for (int tx = 0; tx < source.GetNumTilesX(level); ++tx) {
          SimpleImage ours(16, 8), theirs(16, 8);
          ours.CopyChannelSetup(source.GetChannelList());
          theirs.CopyChannelSetup(source.GetChannelList());
          // Turns an exception into a failure that names the level and tile, which would otherwise
          // be lost.
          try {
            ASSERT_TRUE(source.ReadTile(&ours, tx, ty, level));
          } catch (const std::exception& e) {
            FAIL() << e.what() << " level " << level << " tile " << tx << ", " << ty;
          }
          Imf::FrameBuffer frameBuffer;
          const Imf::PixelType types[] = {Imf::FLOAT, Imf::HALF, Imf::UINT};  // F, H, U in the file's order
          for (int c = 0; c < 3; ++c) {
            BaseImageChannel* store = theirs.GetChannel(c)->GetStore();
            // Bytes per sample, which also give the row stride: the buffer is 16 samples wide even
            // where the tile is cut.
            const std::size_t bytes = types[c] == Imf::HALF ? 2 : 4;
            frameBuffer.insert(source.GetChannelList()[static_cast<std::size_t>(c)]->GetName(),
                               Imf::Slice(types[c], static_cast<char*>(store->storage(0, 0)), bytes, bytes * 16, 1, 1,
                                          0.0, true, true));
          }
          // Must come before readTile and be repeated for each tile, since the slices point into a
          // new image every time.
          reference.setFrameBuffer(frameBuffer);
          reference.readTile(tx, ty, level);
          // The box is cut to the level and its bounds are inclusive, hence the + 1. The corner
          // tile of level 0 gives 2 x 5, and samples beyond that are not compared.
          const Imath::Box2i box = reference.dataWindowForTile(tx, ty, level);
          const int w = box.max.x - box.min.x + 1, h = box.max.y - box.min.y + 1;
          for (int c = 0; c < 3; ++c)
            for (int y = 0; y < h; ++y)
              ASSERT_EQ(std::memcmp(ours.GetChannel(c)->GetStore()->storage(0, y),
                                    theirs.GetChannel(c)->GetStore()->storage(0, y), static_cast<std::size_t>(w) *
                                        (c == 1 ? 2 : 4)),
                        0)
                  << "compression " << compression << " level " << level << " tile " << tx << ", " << ty
                  << " channel " << c << " row " << y;
        }
  }
}

// Many threads reading tiles of one source at once read what one thread reads.
TEST_F(EXRProviderTest, ConcurrentTileReadsAgree) {
  // 96 x 80 in tiles of 16 gives 6 x 5 tiles, the ranges used by the threads.
  ExrLayout layout{.width = 96, .height = 80, .tileWidth = 16, .tileHeight = 16,
                   .channels = {{"R", Imf::HALF}, {"G", Imf::HALF}}};
  testimg::writeTiled(dir / "shared.exr", layout);
  EXRProvider source(dir / "shared.exr");
  ASSERT_TRUE(source.IsOpen());
  // Shared by the threads, so it is atomic. They count mismatches here and the one assertion runs
  // after the join.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 60; ++i) {
        // Each thread starts on a different tile and passes over all 30 tiles twice in its 60
        // steps, so the threads overlap on tiles at different times. Thread 0 begins at 0, 0 and
        // thread 1 at 1, 1.
        const int tx = (i + t) % 6, ty = (i / 6 + t) % 5;
        // Each read has its own target, which leaves the source as the object under contention.
        SimpleImage tile(16, 16);
        tile.CopyChannelSetup(source.GetChannelList());
        source.ReadTile(&tile, tx, ty, 0);
        float v = 0;
        tile.GetChannel(1)->GetStore()->ReadPixel(v, 3, 4);  // R
        if (v != static_cast<float>(half(testimg::defaultValue(1, 0, tx * 16 + 3, ty * 16 + 4)))) wrong.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
