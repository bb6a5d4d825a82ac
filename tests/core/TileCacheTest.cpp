/*
 * Checks a tiled image cache, from its memory accounting up to many threads sampling one image at
 * once. Many tests sample a MemoryImage and compare the value with testimg::defaultValue, the
 * level's tile slot with what should be cached, and the source's read count with the number of
 * misses. Passes (NewTime, Flush, Purge) and replaces (Open, Adopt) empty slots between samples,
 * so the order of calls inside a test is part of what it checks. A gate in the source holds reads
 * back to make threads overlap, and it has to open before those threads are joined. The fixtures
 * write real files to a temporary directory and open them through zantoCoreImage and Pixmap.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "TestImages.h"
#include "core/MemoryCharges.h"
#include "core/Pixmap.h"
#include "core/zantoCoreImage.h"

namespace {

using namespace std::chrono_literals;
using testimg::ExrLayout;
using testimg::MemoryImage;
using testimg::MemoryProvider;

// Four channels of 2-byte samples: the 4 and the 2 in the memory sums of the tests that use this
// list.
const std::vector<std::pair<std::string, Pixel::Type>> kHalfRGBA = {
    {"R", Pixel::Half}, {"G", Pixel::Half}, {"B", Pixel::Half}, {"A", Pixel::Half}};

TEST(TileCache, MemoryFiguresOfLevelsAndTiles) {
  // 4096 is 2 to the 12th, so halving down to one texel gives 13 levels. The fixed charge grows
  // with that count, before a single tile is loaded.
  MemoryImage m(4096, 4096, 64, 13, kHalfRGBA);
  EXPECT_EQ(m.image.GetNumLevels(), 13);
  EXPECT_EQ(m.image.usedMemory(), 1376u);  // 128 + 13 x 8 + 13 x 88
  m.texel(0, 100, 100);
  EXPECT_EQ(m.image.usedMemory(), 1376u + 32848u);  // 16 + 4 x (64 x 64 x 2 + 16)
  m.texel(0, 101, 101);  // same tile
  m.texel(6, 63, 63);    // the one tile of level 6, 64 x 64
  EXPECT_EQ(m.image.usedMemory(), 1376u + 2 * 32848u);
  // A level smaller than a tile costs only itself: level 12 is one texel.
  m.texel(12, 0, 0);
  EXPECT_EQ(m.image.usedMemory(), 1376u + 2 * 32848u + MemoryCharge::Tile(1, 1, 4, 2));
  // Purge(true) takes even tiles sampled since the last pass, which Flush would keep once. The
  // level tables stay, so the charge falls back to the fixed part and not to zero.
  m.image.Purge(true);
  EXPECT_EQ(m.image.usedMemory(), 1376u);
}

TEST(TileCache, SimpleImageMemoryCountsEveryStoreByItsSampleSize) {
  // The tile below has 8 x 4 = 32 samples, so a channel of 1-byte samples stores 32 bytes, a
  // 2-byte one 64 and a 4-byte one 128. Each store adds 16. Pixel::None has no store and adds a
  // bare 8, and the sum comes to 512.
  ChannelList list;
  for (Pixel::Type type : {Pixel::UChar, Pixel::Short, Pixel::Int, Pixel::None, Pixel::Half, Pixel::Float})
    list.push_back(new NamedImageChannel("c", type, 1, 1));
  SimpleImage tile(8, 4);
  tile.CopyChannelSetup(list);
  ASSERT_EQ(tile.GetNumChannels(), 6);
  EXPECT_EQ(tile.GetChannel(3)->GetStore(), nullptr);  // positions still match the list
  EXPECT_EQ(tile.MemoryUsed(), 8u + (32 + 16) + (64 + 16) + (128 + 16) + 8 + (64 + 16) + (128 + 16));
  // CopyChannelSetup leaves the list's channels with the caller, so they are deleted here.
  for (NamedImageChannel* c : list) delete c;
}

TEST(TileCache, GetTexelReadsEveryChannelOfAWideGroup) {
  std::vector<std::pair<std::string, Pixel::Type>> channels;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) channels.emplace_back(name, Pixel::Float);
  MemoryImage m(32, 32, 16, 6, channels);
  // The group lists the channels backwards, so out[i] must hold channel 5 - i. A reader that
  // ignored the group's indices, or stopped at four channels, would fail the loop below.
  const int reversed[] = {5, 4, 3, 2, 1, 0};
  ChannelGroup wide("wide", 6, reversed, ChannelGroup::Plain);
  float out[6] = {};
  m.image.GetLevel(0)->getTexel(out, 20, 9, &wide, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], testimg::defaultValue(5 - i, 0, 20, 9)) << i;
  float colour[4] = {}, alpha = 0;
  // A spot of 2/32 is one texel wide on the 16 x 16 level 1, which is therefore the level read.
  // The u of 20.5/16 lies past the edge and repeats to 4.5/16, the centre of texel 4, so no
  // neighbour is blended in and the comparison can be exact.
  EXPECT_EQ(m.image.EvaluateSpot(UVPoint(20.5 / 16, 9.5 / 16), 2.0 / 32, 2.0 / 32, 0.0, &wide, colour, alpha,
                                 CI_Repeat, CI_Repeat),
            1.0f);
  EXPECT_EQ(colour[0], testimg::defaultValue(5, 1, 20 % 16, 9));  // a group of other than 1, 3 or 4: its first
}

// A pass takes the tiles not sampled since the pass before and clears the mark on the others, so
// an idle tile outlives one pass and goes at the second. With 64-texel tiles, x = 200 falls in
// column 200 / 64 = 3.
TEST(TileCache, SecondChanceEvictionAcrossFrames) {
  MemoryImage m(256, 256, 64, 9, kHalfRGBA);
  const TileSet& level = *m.image.GetLevel(0);
  EXPECT_TRUE(m.image.NewTime(5));
  m.texel(0, 10, 10);     // tile (0, 0), sampled only in frame 5
  m.texel(0, 200, 10);    // tile (3, 0), sampled in frames 5 and 6
  EXPECT_TRUE(m.image.NewTime(6));
  EXPECT_NE(level.GetTile(0, 0), nullptr);
  EXPECT_FALSE(m.image.NewTime(6));  // the same frame again: no pass
  m.texel(0, 200, 10);
  EXPECT_TRUE(m.image.NewTime(7));
  EXPECT_EQ(level.GetTile(0, 0), nullptr);
  EXPECT_NE(level.GetTile(3, 0), nullptr);
  EXPECT_EQ(m.image.GetLastFrame(), 7);
  EXPECT_TRUE(m.image.NewTime(8));
  EXPECT_EQ(level.GetTile(3, 0), nullptr);
  // One read for each tile: the second sample of (200, 10) found its tile still cached after the
  // pass into frame 6.
  EXPECT_EQ(m.source->reads.load(), 2);
}

TEST(TileCache, FlushReportsWhetherATileSurvived) {
  MemoryImage m(128, 128, 32, 8, kHalfRGBA);
  // True means that no tile is left, which holds for an empty cache too.
  EXPECT_TRUE(m.image.Flush());
  m.texel(2, 3, 3);
  EXPECT_FALSE(m.image.Flush());  // sampled since the last pass: kept, mark cleared
  EXPECT_TRUE(m.image.Flush());
  EXPECT_EQ(m.image.GetLevel(2)->GetTile(0, 0), nullptr);
}

TEST(TileCache, TwoThreadsMissingOneTileReadItOnce) {
  MemoryImage m(256, 256, 64, 9, {{"Y", Pixel::Float}});
  m.source->closeGate();
  float first = -1, second = -1;
  // Texels 70 and 71 both fall in column 1 (70 / 64 = 1), so both threads want the same tile while
  // the gate keeps its read from finishing.
  std::thread a([&] { first = m.texel(0, 70, 5); });
  m.source->awaitWaiting(1);  // a holds the level lock, reading
  std::thread b([&] { second = m.texel(0, 71, 6); });
  // The count below is 1 whether or not b arrives in time, since a late b simply finds the tile
  // cached. The pause only makes it likely that b really meets the read in progress.
  std::this_thread::sleep_for(50ms);  // lets b reach the level lock
  m.source->openGate();
  a.join();
  b.join();
  EXPECT_EQ(m.source->reads.load(), 1);
  EXPECT_EQ(first, testimg::defaultValue(0, 0, 70, 5));
  EXPECT_EQ(second, testimg::defaultValue(0, 0, 71, 6));
}

TEST(TileCache, MissesOfDifferentTilesReadAtTheSameTime) {
  MemoryImage m(256, 256, 64, 9, {{"Y", Pixel::Float}});
  m.source->closeGate();
  float values[3] = {-1, -1, -1};
  std::thread a([&] { values[0] = m.texel(0, 70, 5); });     // level 0, tile (1, 0)
  std::thread b([&] { values[1] = m.texel(0, 200, 200); });  // level 0, tile (3, 3)
  std::thread c([&] { values[2] = m.texel(2, 1, 1); });      // level 2
  // Three reads can be waiting at the gate together only if no miss queues behind another. The
  // time limit turns such queueing into a failed check instead of a test that hangs.
  const bool together = m.source->awaitWaitingFor(3, 10s);
  m.source->openGate();
  a.join();
  b.join();
  c.join();
  // Checked only after the joins: ASSERT returns from the test, and destroying a std::thread that
  // is still joinable ends the process.
  ASSERT_TRUE(together) << "a miss waited for another miss's read";
  EXPECT_EQ(values[0], testimg::defaultValue(0, 0, 70, 5));
  EXPECT_EQ(values[1], testimg::defaultValue(0, 0, 200, 200));
  EXPECT_EQ(values[2], testimg::defaultValue(0, 2, 1, 1));
  EXPECT_EQ(m.source->reads.load(), 3);
}

TEST(TileCache, HitsTakeNoLockWhileAMissIsLoading) {
  MemoryImage m(256, 256, 64, 9, {{"Y", Pixel::Float}});
  m.texel(0, 0, 0);  // tile (0, 0) loaded
  m.source->closeGate();
  std::thread loader([&] { m.texel(0, 130, 130); });  // holds level 0's lock inside the read
  m.source->awaitWaiting(1);
  // Texel (3, 4) lies in tile (0, 0), loaded before the gate closed, so it needs no read. Running
  // it through async lets the test put a limit on the wait.
  auto hit = std::async(std::launch::async, [&] { return m.texel(0, 3, 4); });
  const bool finished = hit.wait_for(10s) == std::future_status::ready;
  // The gate opens before the result is judged, because both the join and the future's destructor
  // wait for their threads to finish.
  m.source->openGate();
  loader.join();
  ASSERT_TRUE(finished) << "a hit waited for the level lock";
  EXPECT_EQ(hit.get(), testimg::defaultValue(0, 0, 3, 4));
}

// A damaged tile is read once per frame: the first failure of the image in a frame
// throws with the file, level and tile; the tile then samples as zeros with its full
// coverage, and other damaged tiles of that frame fail silently, until the next pass.
TEST(TileCache, ADamagedTileIsReadOncePerFrameAndReportedOnce) {
  MemoryImage m(256, 256, 64, 9, {{"Y", Pixel::Float}});
  // The arguments are column, row and level. Texel (64, 128) is the first one of that tile, as 64
  // / 64 = 1 and 128 / 64 = 2.
  m.source->failTile(1, 2, 0);
  try {
    m.texel(0, 64, 128);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("256x256.mem"), std::string::npos) << message;
    EXPECT_NE(message.find("level 0, tile 1, 2"), std::string::npos) << message;
    EXPECT_NE(message.find("damaged tile"), std::string::npos) << message;
  }
  const TileSet& level = *m.image.GetLevel(0);
  EXPECT_TRUE(level.IsFailed(1, 2));
  EXPECT_EQ(level.GetTile(1, 2), nullptr);
  EXPECT_EQ(m.texel(0, 70, 130), 0.0f);  // no second read, no second report
  const ChannelGroup* y = m.image.GetSource()->GetLayers(false)[0][0].get();
  float colour[4] = {-1, -1, -1, -1}, alpha = -1;
  // A spot of 2/256 is one texel of the 128-wide level 1. Its centre there is (50, 80), in tile
  // (0, 1), so the damaged tile of level 0 is not touched.
  EXPECT_EQ(m.image.EvaluateSpot(UVPoint(100.0 / 256, 160.0 / 256), 2.0 / 256, 2.0 / 256, 0.0, y, colour, alpha,
                                 CI_Reset, CI_Reset),
            1.0f);  // level 1, whose tile is sound: full coverage...
  m.source->failTile(0, 0, 1);
  EXPECT_EQ(m.image.EvaluateSpot(UVPoint(10.0 / 256, 10.0 / 256), 2.0 / 256, 2.0 / 256, 0.0, y, colour, alpha,
                                 CI_Repeat, CI_Repeat),
            1.0f);  // ...and a second damaged tile: zeros with their coverage, no report this frame
  EXPECT_EQ(colour[0], 0.0f);
  EXPECT_EQ(m.texel(0, 5, 5), testimg::defaultValue(0, 0, 5, 5));
  // Reads so far: the damaged tile of level 0, tile (0, 1) of level 1, the damaged tile (0, 0) of
  // level 1, and tile (0, 0) of level 0. Only the two sound tiles are charged in the memory figure
  // below.
  EXPECT_EQ(m.source->reads.load(), 4);
  EXPECT_EQ(m.image.usedMemory(), MemoryCharge::FixedImage(9) + 2 * MemoryCharge::Tile(64, 64, 1, 4));

  // The next frame tries again, and reports again.
  m.source->failTile(1, 2, 0);
  // A pass clears the failure marks as well as the sampling marks, so the tile is read again (read
  // 5) and the image may throw again. After the next pass the healed tile makes read 6.
  m.image.NewTime(1);
  EXPECT_FALSE(level.IsFailed(1, 2));
  EXPECT_THROW(m.texel(0, 64, 128), std::runtime_error);
  m.image.NewTime(2);
  m.source->healTiles();
  EXPECT_EQ(m.texel(0, 64, 128), testimg::defaultValue(0, 0, 64, 128));
  EXPECT_EQ(m.source->reads.load(), 6);
}

// A read that returns failure differs from one that throws: nothing is reported and the tile is
// not marked as failed, so the last sample here reads it again in the same frame, without a pass
// between.
TEST(TileCache, AReadThatReportsFailureGivesZerosAndCachesNothing) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  m.source->refuseReads(true);
  EXPECT_EQ(m.texel(0, 20, 20), 0.0f);
  EXPECT_EQ(m.image.GetLevel(0)->GetTile(1, 1), nullptr);
  m.source->refuseReads(false);
  EXPECT_EQ(m.texel(0, 20, 20), testimg::defaultValue(0, 0, 20, 20));
}

// Google Test builds a new fixture object for each test, so no test sees files written by another.
class CoreImageFiles : public testing::Test {
 protected:
  testimg::TempDir dir;
};

TEST_F(CoreImageFiles, LastTexelOfAPartialEdgeTile) {
  for (Imf::LevelRoundingMode rounding : {Imf::ROUND_DOWN, Imf::ROUND_UP}) {
    // Neither side is a multiple of the tile size: at level 0 the last tile is 50 - 48 = 2 texels
    // wide and 37 - 32 = 5 high. The origin is not zero either, yet texel coordinates still count
    // from 0 at the corner of the data.
    ExrLayout layout;
    layout.width = 50;
    layout.height = 37;
    layout.tileWidth = 16;
    layout.tileHeight = 8;
    layout.rounding = rounding;
    layout.originX = -3;
    layout.originY = 11;
    const std::string path = dir / (rounding == Imf::ROUND_UP ? "up.exr" : "down.exr");
    testimg::writeTiled(path, layout);
    ASSERT_TRUE(zantoCoreImage::ValidFile(path.c_str()));
    zantoCoreImage image(path.c_str());
    ASSERT_NE(image.GetSource(), nullptr);
    ChannelGroup group(std::string("R"), 0, ChannelGroup::Plain);
    for (int level = 0; level < image.GetNumLevels(); ++level) {
      const TileSet& table = *image.GetLevel(level);
      const int x = table.GetLevelWidth() - 1, y = table.GetLevelHeight() - 1;
      float v = -1;
      table.getTexel(&v, x, y, &group, 1);
      EXPECT_EQ(v, testimg::defaultValue(0, level, x, y)) << "level " << level;
    }
    EXPECT_EQ(image.GetLevel(1)->GetLevelWidth(), 25);
    // Halving 50 gives 25 exactly, so the two roundings first differ at level 2, where 12.5
    // becomes 12 or 13.
    EXPECT_EQ(image.GetLevel(2)->GetLevelWidth(), rounding == Imf::ROUND_UP ? 13 : 12);
  }
}

TEST_F(CoreImageFiles, AFailedReplaceLeavesTheImageAsItWas) {
  ExrLayout a;
  ExrLayout b;
  b.width = b.height = 32;
  b.tileWidth = b.tileHeight = 8;
  const std::string pathA = dir / "a.exr", pathB = dir / "b.exr", scan = dir / "scan.exr";
  testimg::writeTiled(pathA, a);
  testimg::writeTiled(pathB, b);
  testimg::writeScanline(scan, a);

  zantoCoreImage image(pathA.c_str());
  EXPECT_EQ(image.GetReferenceCount(), 1);
  ImageProvider* first = image.GetSource();
  ASSERT_NE(first, nullptr);
  ChannelGroup group(std::string("R"), 0, ChannelGroup::Plain);
  float v = 0;
  image.GetLevel(0)->getTexel(&v, 1, 1, &group, 1);

  // A scanline file, a missing file and a null name are each refused with false and no exception.
  // The same source pointer and the cached tile afterwards show that nothing was rebuilt on the
  // way.
  EXPECT_FALSE(image.Open(scan.c_str()));
  EXPECT_FALSE(image.Open((dir / "missing.exr").c_str()));
  EXPECT_FALSE(image.Open(nullptr));
  EXPECT_EQ(image.GetSource(), first);
  EXPECT_STREQ(image.GetSource()->GetFileName(), pathA.c_str());
  EXPECT_NE(image.GetLevel(0)->GetTile(0, 0), nullptr);  // the cached tile is still there

  ASSERT_TRUE(image.Open(pathB.c_str()));
  EXPECT_STREQ(image.GetSource()->GetFileName(), pathB.c_str());
  // A side of 32 halves to 1 in five steps, giving six levels. The fixed charge is 704, with
  // nothing left in it for the tile of the former file.
  EXPECT_EQ(image.GetNumLevels(), 6);
  EXPECT_EQ(image.usedMemory(), 128u + 6 * 8 + 6 * 88);
  image.GetLevel(0)->getTexel(&v, 31, 31, &group, 1);
  EXPECT_EQ(v, testimg::defaultValue(0, 0, 31, 31));
}

// A source whose tile counts fall short of a level: its level tables cannot be built.
class ShortTiledProvider : public MemoryProvider {
 public:
  ShortTiledProvider() : MemoryProvider(64, 64, 16, 16, 7, {{"Y", Pixel::Float}}, [](int, int, int, int) { return 9.0f; }) {}
  // Level 3 of a 64-texel image is 8 x 8 and needs one tile, so a count of 0 contradicts its size.
  // The other levels keep their true counts, so the failure comes with part of the levels already
  // acceptable.
  int GetNumTilesX(int level) const override { return level == 3 ? 0 : MemoryProvider::GetNumTilesX(level); }
};

TEST(TileCache, AReplaceWhoseLevelsCannotBeBuiltKeepsTheOldSource) {
  MemoryImage m(32, 32, 16, 6, {{"Y", Pixel::Float}});
  EXPECT_EQ(m.texel(0, 20, 3), testimg::defaultValue(0, 0, 20, 3));
  // Adopt must finish building the new levels before it gives up anything of the old image. The
  // checks below cover each piece that has to stay together: source, preview, levels, memory
  // charge and cached tile.
  EXPECT_THROW(m.image.Adopt(std::make_unique<ShortTiledProvider>()), std::runtime_error);
  EXPECT_EQ(m.image.GetSource(), m.source);
  EXPECT_EQ(m.image.GetPreview().GetSource(), m.source);
  EXPECT_EQ(m.image.GetNumLevels(), 6);
  EXPECT_EQ(m.image.GetLevel(0)->GetLevelWidth(), 32);
  EXPECT_EQ(m.image.usedMemory(), MemoryCharge::FixedImage(6) + MemoryCharge::Tile(16, 16, 1, 4));  // and its tile
  EXPECT_EQ(m.texel(0, 20, 3), testimg::defaultValue(0, 0, 20, 3));
  // Still 1, so the second sample came from the tile kept through the failed replace. The sample
  // after it shows that the old source can also still load new tiles.
  EXPECT_EQ(m.source->reads.load(), 1);
  EXPECT_EQ(m.texel(5, 0, 0), testimg::defaultValue(0, 5, 0, 0));
}

TEST_F(CoreImageFiles, AnOpenThatThrowsLeavesNoLockHeld) {
  const std::string path = dir / "cut.exr";
  testimg::writeTiled(path, ExrLayout{});
  // Forty bytes end inside the header, so opening throws instead of returning false as it does for
  // a file of the wrong kind.
  std::filesystem::resize_file(path, 40);
  zantoCoreImage image;
  EXPECT_THROW(image.Open(path.c_str()), std::exception);
  // Flush runs on a second thread because a lock left behind by Open would belong to this one.
  // With no source there are no tiles, so the pass also reports true.
  auto pass = std::async(std::launch::async, [&] { return image.Flush(); });  // takes the image lock
  ASSERT_EQ(pass.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(pass.get());
}

TEST_F(CoreImageFiles, ATileCutFromTheFileThrowsAndIsNotCached) {
  ExrLayout layout;
  // Uncompressed tiles take their full size in the file, so cutting it in half reliably loses tile
  // data while the header and the offsets before it remain.
  layout.compression = Imf::NO_COMPRESSION;
  const std::string path = dir / "cut.exr";
  testimg::writeTiled(path, layout);
  testimg::truncateFile(path, 0.5);  // the offsets survive, the last tiles of level 0 do not
  zantoCoreImage image(path.c_str());
  ASSERT_NE(image.GetSource(), nullptr);
  ChannelGroup group(std::string("R"), 0, ChannelGroup::Plain);
  float v = 0;
  image.GetLevel(0)->getTexel(&v, 0, 0, &group, 1);
  EXPECT_EQ(v, testimg::defaultValue(0, 0, 0, 0));
  EXPECT_THROW(image.GetLevel(1)->getTexel(&v, 31, 31, &group, 1), std::exception);
  EXPECT_EQ(image.GetLevel(1)->GetTile(1, 1), nullptr);
}

TEST_F(CoreImageFiles, AnImageWithoutSourceSamplesAsEmpty) {
  const std::string scan = dir / "scan.exr";
  testimg::writeScanline(scan, ExrLayout{});
  EXPECT_FALSE(zantoCoreImage::ValidFile(scan.c_str()));
  EXPECT_FALSE(zantoCoreImage::ValidFile(nullptr));
  zantoCoreImage image;
  EXPECT_FALSE(image.Open(scan.c_str()));
  EXPECT_EQ(image.GetSource(), nullptr);
  EXPECT_EQ(image.GetNumLevels(), 0);
  // The charge of an image with no levels: the 128 that also starts the sums for loaded images.
  EXPECT_EQ(image.usedMemory(), 128u);
  EXPECT_TRUE(image.Flush());
  EXPECT_TRUE(image.Purge(true));
  std::unique_ptr<Pixmap> pixmap(Pixmap::getPixmap(&image, 4, 4));
  EXPECT_EQ(pixmap->GetPixels(), nullptr);
  float rgba[4] = {-1, -1, -1, -1};
  // Without pixels, getPixel leaves the caller's array untouched, so the -1 must still be there.
  pixmap->getPixel(0, 0, rgba);
  EXPECT_EQ(rgba[0], -1.0f);
}

TEST_F(CoreImageFiles, PixmapShowsTheFirstGroup) {
  // OpenEXR keeps channels in alphabetical order, so index 0 is A in the first file and B in the
  // second. The values are A 0.25, B 0.5, G 0.75, R 1.0 and then B 0.25, G 0.5, R 0.75. The pixmap
  // must hand them back in the order of the group's name.
  const auto constant = [](int c, int, int, int) { return 0.25f * static_cast<float>(c + 1); };  // A, B, G, R
  ExrLayout rgba;
  rgba.channels = {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}};
  ExrLayout rgb;
  rgb.channels = {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}};
  testimg::writeTiled(dir / "rgba.exr", rgba, constant);
  testimg::writeTiled(dir / "rgb.exr", rgb, constant);  // B, G, R

  zantoCoreImage withAlpha((dir / "rgba.exr").c_str());
  std::unique_ptr<Pixmap> p(Pixmap::getPixmap(&withAlpha, 10, 6));
  ASSERT_NE(p->GetPixels(), nullptr);
  EXPECT_EQ(p->GetBands(), 4);
  EXPECT_EQ(p->GetGroup()->GetName(), "RGBA");
  float out[4] = {-1, -1, -1, -1};
  p->getPixel(9, 5, out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0.75f);
  EXPECT_EQ(out[2], 0.5f);
  EXPECT_EQ(out[3], 0.25f);

  zantoCoreImage noAlpha((dir / "rgb.exr").c_str());
  std::unique_ptr<Pixmap> q(Pixmap::getPixmap(&noAlpha, 3, 3));
  EXPECT_EQ(q->GetGroup()->GetName(), "RGB");
  float out3[4] = {-1, -1, -1, -1};
  q->getPixel(1, 2, out3);
  EXPECT_EQ(out3[0], 0.75f);
  EXPECT_EQ(out3[1], 0.5f);
  EXPECT_EQ(out3[2], 0.25f);
  EXPECT_EQ(out3[3], -1.0f);  // no alpha: left alone
}

TEST(Pixmap, AReadReportingFailureLeavesNoPixels) {
  MemoryImage m(16, 16, 16, 5, {{"Y", Pixel::Float}});
  m.source->refuseReads(true);
  Pixmap p(4, 4, &m.image);
  EXPECT_EQ(p.GetPixels(), nullptr);
  // The group is chosen before the pixels are read and stays set when that read fails, so a group
  // alone does not prove that there are pixels.
  EXPECT_NE(p.GetGroup(), nullptr);
}

// Render threads sampling one image at once: every thread sees the single-threaded
// values, and every tile is read once.
TEST(TileCacheConcurrency, ManyThreadsSampleOneImage) {
  const int kThreads = 8, kSamples = 4000;
  MemoryImage m(512, 384, 32, 10, {{"Y", Pixel::Float}});
  const auto position = [](int thread, int i, int& level, int& x, int& y) {
    // Unsigned products wrap around, which is well defined, and scatter consecutive samples over
    // the image. Every thread can recompute its positions with no shared state. The remainders
    // keep them in range: level 3 is 64 x 48.
    unsigned h = static_cast<unsigned>(i) * 2654435761u + static_cast<unsigned>(thread) * 40503u;
    level = static_cast<int>(h % 4);
    x = static_cast<int>((h >> 4) % static_cast<unsigned>(512 >> level));
    y = static_cast<int>((h >> 13) % static_cast<unsigned>(384 >> level));
  };
  // The threads only count mismatches, and the check is made once after the joins, so a fault does
  // not flood the log with thousands of failures.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSamples; ++i) {
        int level, x, y;
        position(t % 2, i, level, x, y);  // pairs of threads race for the same tiles
        if (m.texel(level, x, y) != testimg::defaultValue(0, level, x, y)) wrong.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // No pass runs in this test, so a loaded tile stays in its slot. The filled slots are then the
  // distinct tiles asked for, and any tile read twice would push the read count above them.
  int loaded = 0;
  for (int level = 0; level < m.image.GetNumLevels(); ++level) {
    const TileSet& table = *m.image.GetLevel(level);
    for (int row = 0; row < table.GetTilesDown(); ++row)
      for (int column = 0; column < table.GetTilesAcross(); ++column) loaded += table.GetTile(column, row) != nullptr;
  }
  EXPECT_EQ(m.source->reads.load(), loaded);
}

}  // namespace

namespace {

TEST(TileCache, TakenTilesStayUntilAPassAfterTheGrace) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  m.texel(0, 1, 1);
  const DynamicTile* tile = m.image.GetLevel(0)->GetTile(0, 0);
  ASSERT_NE(tile, nullptr);
  const auto purged = std::chrono::steady_clock::now();
  m.image.Purge(true);
  // The charge drops as soon as the tile leaves its slot, though its memory is still held. Those
  // bytes move to the retired counters checked below.
  EXPECT_EQ(m.image.usedMemory(), MemoryCharge::FixedImage(7));  // released, as the free-memory commands report
  EXPECT_EQ(m.image.RetiredTiles(), 1u);
  EXPECT_EQ(m.image.RetiredBytes(), MemoryCharge::Tile(16, 16, 1, 4));
  m.image.NewTime(1);  // too soon: a render thread may still read it
  EXPECT_EQ(ReadFloat(*tile->StoreAt(0), 1, 1), testimg::defaultValue(0, 0, 1, 1));
  if (std::chrono::steady_clock::now() - purged < zantoCoreImage::kRetiredGrace) {
    EXPECT_EQ(m.image.RetiredTiles(), 1u);
  }
  // Waiting frees nothing by itself. Retired tiles go at the first pass after the grace has run
  // out, so both the pause and the NewTime are needed.
  std::this_thread::sleep_for(zantoCoreImage::kRetiredGrace + 20ms);
  m.image.NewTime(2);
  EXPECT_EQ(m.image.RetiredTiles(), 0u);

  // A replace retires the former source with its levels and tiles.
  m.texel(0, 1, 1);
  m.texel(3, 0, 0);
  m.image.Adopt(std::make_unique<MemoryProvider>(64, 64, 16, 16, 7, std::vector<std::pair<std::string, Pixel::Type>>{
                                                                       {"Y", Pixel::Float}}));
  // One tile from level 0 and one from level 3. The new source has the same seven levels, so the
  // charge is the same fixed figure with no tiles.
  EXPECT_EQ(m.image.RetiredTiles(), 2u);  // the replace frees nothing retired so recently
  EXPECT_EQ(m.image.usedMemory(), MemoryCharge::FixedImage(7));
  std::this_thread::sleep_for(zantoCoreImage::kRetiredGrace + 20ms);
  // Purge frees expired retired tiles too, so a frame change is not the only way to get rid of
  // them.
  m.image.Purge(true);
  EXPECT_EQ(m.image.RetiredTiles(), 0u);
}

// Render threads sampling across frames while the interface thread runs passes, purges
// and replaces and reads usedMemory: every sample reads what one thread alone reads, and
// nothing is freed under a reader (ThreadSanitizer and AddressSanitizer watch).
TEST(TileCacheConcurrency, SamplingGoesOnThroughPassesPurgesAndReplaces) {
  const int kThreads = 6;
  MemoryImage m(512, 384, 32, 10, {{"Y", Pixel::Float}});
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<long> samples{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ChannelGroup group(std::string("Y"), 0, ChannelGroup::Plain);
      for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i) {
        const unsigned h = i * 2654435761u + static_cast<unsigned>(t) * 40503u;
        const int level = static_cast<int>(h % 5);
        const int x = static_cast<int>((h >> 5) % static_cast<unsigned>(512 >> level));
        const int y = static_cast<int>((h >> 14) % static_cast<unsigned>(384 >> level));
        float v = -1;
        // The level is fetched anew for each sample. A replace retires the level tables with their
        // source, so a pointer kept across the loop could outlive the grace.
        m.image.GetLevel(level)->getTexel(&v, x, y, &group, 1);
        if (v != testimg::defaultValue(0, level, x, y)) wrong.fetch_add(1);
        samples.fetch_add(1, std::memory_order_relaxed);
      }
    });
  std::uint64_t lastMemory = 0;
  for (int frame = 0; frame < 60; ++frame) {
    m.image.NewTime(frame);
    lastMemory = m.image.usedMemory();
    if (frame % 4 == 1) m.image.Purge(true);
    // Replaces fall on frames 7, 17 and so on up to 57. The new source has the size, tiling and
    // values of the old, so the right answer for a sample does not depend on which source served
    // it.
    if (frame % 10 == 7)
      m.image.Adopt(std::make_unique<MemoryProvider>(512, 384, 32, 32, 10,
                                                    std::vector<std::pair<std::string, Pixel::Type>>{{"Y", Pixel::Float}}));
    // Every frame overlaps sampling, however slowly the threads run.
    for (const long target = samples.load() + 100; samples.load() < target;) std::this_thread::sleep_for(100us);
  }
  stop.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Only a lower bound can be checked, since the threads were loading tiles while the figure was
  // read.
  EXPECT_GE(lastMemory, MemoryCharge::FixedImage(10));
  // The first purge retires what is still cached, the pause lets its grace run out, and the second
  // purge frees it. One call alone would leave retired tiles behind.
  m.image.Purge(true);
  std::this_thread::sleep_for(zantoCoreImage::kRetiredGrace + 20ms);
  m.image.Purge(true);
  EXPECT_EQ(m.image.RetiredTiles(), 0u);
  EXPECT_EQ(m.image.usedMemory(), MemoryCharge::FixedImage(10));
}

// Threads missing overlapping sets of tiles while another thread ends frames (and so
// empties slots under them): the results are bit for bit those of one thread.
TEST(TileCacheConcurrency, OverlappingMissesWhileFramesEnd) {
  const int kThreads = 8, kSamples = 3000;
  MemoryImage m(640, 480, 16, 10, {{"Y", Pixel::Half}, {"Z", Pixel::Float}});
  const auto sample = [](const zantoCoreImage& image, int t, int i, float* out) {
    // Thread 2 at i = 2990 takes point (2990 + 74) % 3000 = 64. The threads run 37 points apart,
    // so they ask for nearby tiles at about the same time.
    const int j = (i + t * 37) % kSamples;  // every thread the same points, in another order
    // Both coordinates run slightly past 0 and 1, which brings in the mirror and repeat edges. The
    // size steps from 1 down to 1/512, so the spots range from the whole image to about a texel of
    // level 0.
    const double u = std::fmod(j * 0.00731, 1.1) - 0.05, v = std::fmod(j * 0.01173, 1.05) - 0.02;
    const double size = std::ldexp(1.0, -(j % 10));
    const ChannelGroup* group = image.GetSource()->GetLayers(false)[0][1].get();  // "Z"
    float alpha = 0;
    out[0] = image.EvaluateSpot(UVPoint(u, v), size, size, 1.0, group, out + 1, alpha, CI_Mirror, CI_Repeat);
  };
  std::vector<float> expected(static_cast<std::size_t>(kSamples) * 5);
  {
    MemoryImage reference(640, 480, 16, 10, {{"Y", Pixel::Half}, {"Z", Pixel::Float}});
    // For thread 0 the point number equals i, so results are stored by point and any thread can
    // look up its own. The reference is a separate image, sampled by one thread with no passes.
    for (int i = 0; i < kSamples; ++i) sample(reference.image, 0, i, &expected[static_cast<std::size_t>(i) * 5]);
  }
  std::atomic<bool> stop{false};
  std::thread frames([&] {
    for (int frame = 0; !stop.load(); ++frame) {
      m.image.NewTime(frame);
      std::this_thread::sleep_for(1ms);
    }
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      float out[5];
      for (int i = 0; i < kSamples; ++i) {
        sample(m.image, t, i, out);
        const int j = (i + t * 37) % kSamples;
        // Compares bits, not values: == would accept -0 for +0 and would reject two identical
        // NaNs.
        if (std::memcmp(out, &expected[static_cast<std::size_t>(j) * 5], sizeof out) != 0) wrong.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  // Stopped only after the samplers are done, so frames keep ending for as long as anyone samples.
  stop.store(true);
  frames.join();
  EXPECT_EQ(wrong.load(), 0);
}

class SourceFiles : public testing::Test {
 protected:
  testimg::TempDir dir;
};

// What is not a regular file is refused before anything reads from it (a FIFO would
// block for ever); a link to a file is the file.
TEST_F(SourceFiles, OnlyRegularFilesAreOpened) {
  const std::string good = dir / "good.exr", fifo = dir / "pipe.exr", link = dir / "link.exr";
  testimg::writeTiled(good, testimg::ExrLayout{});
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(good, link);
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {{good, true}, {link, true}, {fifo, false}, {dir.path(), false}, {"/dev/zero", false},
               {dir / "missing.exr", false}};
  for (const auto& c : cases) {
    // Each case runs on its own thread, so one that blocks can be noticed and named instead of
    // hanging the whole test.
    auto check = std::async(std::launch::async, [&] {
      zantoCoreImage image;
      return std::pair(zantoCoreImage::ValidFile(c.path.c_str()), image.Open(c.path.c_str()));
    });
    if (check.wait_for(10s) != std::future_status::ready) {
      // Opening the writing end releases a reader stuck in open, and closing it gives that reader
      // the end of the file. The future's destructor would otherwise wait for ever. O_NONBLOCK
      // makes this open fail, not block, when nobody is reading.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked reader go
      if (writer >= 0) ::close(writer);
      FAIL() << c.path << " blocked";
    }
    const auto [valid, opened] = check.get();
    EXPECT_EQ(valid, c.accepted) << c.path;
    EXPECT_EQ(opened, c.accepted) << c.path;
  }
}

}  // namespace
