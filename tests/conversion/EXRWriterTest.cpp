/*
 * Checks the writer from its parts up to whole conversions. The kernel, row weight, progress and
 * gamma functions are first compared with worked numbers. Then a MemoryReader supplies pixels from
 * a formula, Convert or WriteNow turns them into a tiled file with mip levels, and
 * Imf::TiledInputFile with ReadLevel reads the result back for comparison. A RecordingMonitor
 * keeps the texts and step counts, from which the order of work is judged; one test uses the
 * simulated host's monitor instead. Constant sources test the level and tile arithmetic, varying
 * ones the filter itself.
 */
#include "conversion/EXRWriter.h"

#include <OpenEXR/IlmThread.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfTiledInputFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "ConversionTestSupport.h"
#include "framework/LightWave.h"
#include "framework/Monitor.h"
#include "simhost/Host.h"
#include "simhost/Monitors.h"

using convtest::Level;
using convtest::MemoryReader;
using convtest::ReadLevel;
using convtest::RecordingMonitor;
using convtest::TempFile;
using convtest::Convert;
using Options = convtest::ConvertOptions;

namespace {

// rfind with start position 0 can match only at the beginning, which makes it a prefix test.
int CountPrefix(const std::vector<std::string>& texts, const std::string& prefix) {
  return int(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

// The first position serves as the time a text was shown, so two results can be compared for
// order. A text that was not shown gives -1.
int IndexOf(const std::vector<std::string>& texts, const std::string& text) {
  auto it = std::find(texts.begin(), texts.end(), text);
  return it == texts.end() ? -1 : int(it - texts.begin());
}

// The level value the filter is meant to give, straight from its definition: rows and
// columns beyond the edge read the last ones, the sum is taken in linear light and
// encoded to the target gamma.
double Reference(const std::function<double(int, int)>& source, int W, int H, int level, int x, int y,
                 ExrFilterMode mode, double sg, double tg) {
  // Raises the magnitude and puts the sign back, as SignedPow is expected to do.
  auto spow = [](double v, double g) { return v < 0 ? -std::pow(-v, g) : std::pow(v, g); };
  // Level 0 is not filtered: with equal gammas the source value comes back untouched, otherwise
  // only the encoding changes.
  if (level == 0) return sg == tg ? source(x, y) : spow(spow(source(x, y), sg), 1.0 / tg);
  // The weights come from the function under test, so this reference checks how they are applied;
  // their values are checked by the LevelKernel tests.
  const std::vector<float> w = LevelKernel(mode, level);
  // One pixel of level L covers a block of 2^L by 2^L source pixels. At width 37, level 1 pixel 18
  // covers columns 36 and 37, and the second is clamped back to 36.
  const int n = 1 << level;
  double sum = 0;
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k)
      sum += double(w[j]) * double(w[k]) * spow(source(std::min(n * x + k, W - 1), std::min(n * y + j, H - 1)), sg);
  return spow(sum, 1.0 / tg);
}

}  // namespace

TEST(LevelKernel, WeightsOfEachModeSumToOne) {
  struct Case {
    ExrFilterMode mode;
    int level;
    std::vector<float> expected;
  };
  // The distance weights equal each sample's distance from the block's centre over the sum: 1.5,
  // 0.5, 0.5, 1.5 over 4 gives 0.375 and 0.125. The Gaussian keeps its width in source pixels, so
  // level 3 has nearly the same four middle weights as level 2 and almost nothing outside them. A
  // mode outside the known ones gives box weights.
  const std::vector<Case> cases = {
      {EXR_FILTER_BOX, 1, {0.5f, 0.5f}},
      {EXR_FILTER_BOX, 2, {0.25f, 0.25f, 0.25f, 0.25f}},
      {EXR_FILTER_DISTANCE, 1, {0.5f, 0.5f}},
      {EXR_FILTER_DISTANCE, 2, {0.375f, 0.125f, 0.125f, 0.375f}},
      {EXR_FILTER_GAUSSIAN, 1, {0.5f, 0.5f}},
      {EXR_FILTER_GAUSSIAN, 2, {0.008993f, 0.491007f, 0.491007f, 0.008993f}},
      {EXR_FILTER_GAUSSIAN, 3, {0.000000f, 0.000003f, 0.008993f, 0.491004f, 0.491004f, 0.008993f, 0.000003f, 0.000000f}},
      {ExrFilterMode(7), 2, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " level " << c.level);
    const std::vector<float> w = LevelKernel(c.mode, c.level);
    ASSERT_EQ(w.size(), c.expected.size());
    // The table is written to six decimals, which sets the tolerance.
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.expected[i], 1e-6);
  }
  // Level 14 has 16384 weights. A sum that strays from 1 would brighten or darken the coarse
  // levels, so the total is held to 1e-5 for each mode.
  for (int mode = 0; mode < 3; ++mode)
    for (int level = 1; level <= 14; ++level) {
      const std::vector<float> w = LevelKernel(ExrFilterMode(mode), level);
      double sum = 0;
      for (float v : w) sum += v;
      EXPECT_NEAR(sum, 1.0, 1e-5) << "mode " << mode << " level " << level;
    }
}

// A row's weight is picked by its place in its block of four: row 5 is at place 1 and gets 0.125.
// Row 97 of 98 is also at place 1 but is the last, so it takes the weights of the missing rows 98
// and 99 as well. Row 99 of 100 closes its block and has nothing to add.
TEST(LevelKernel, LastSourceRowCarriesTheRowsBelowIt) {
  const std::vector<float> w = LevelKernel(EXR_FILTER_DISTANCE, 2);  // .375 .125 .125 .375
  EXPECT_FLOAT_EQ(LevelRowWeight(w.data(), 4, 5, 100), 0.125f);
  EXPECT_FLOAT_EQ(LevelRowWeight(w.data(), 4, 97, 98), 0.125f + 0.125f + 0.375f);
  EXPECT_FLOAT_EQ(LevelRowWeight(w.data(), 4, 99, 100), 0.375f);
}

// A step counts the whole quarter tiles completed by a band. At tile 64 a quarter is 16 rows, so
// the last 24 rows give 1 and the remaining 8 rows count nothing: 9 * 4 + 1 = 37 = 600 / 16,
// rounded down.
TEST(BandProgress, StepsAddUpToTheHeightInQuarterTiles) {
  // 600 rows at tile 64: bands at 0, 64, ..., 576, each stepping 4 but the last (24 rows), 1.
  unsigned sum = 0;
  for (std::int64_t y = 0; y < 600; y += 64) {
    const unsigned step = BandProgress(y, 64, 600);
    EXPECT_EQ(step, y == 576 ? 1u : 4u) << y;
    sum += step;
  }
  EXPECT_EQ(sum, 600u / 16u);
  // Tiles smaller than four rows still count every row once instead of dividing by 0.
  EXPECT_EQ(ProgressQuantum(2), 1u);
  // Only row 4 is left of the five, so this band steps 1 although its tile is two rows high.
  EXPECT_EQ(BandProgress(4, 2, 5), 1u);
}

// std::pow gives NaN for a negative base with a fractional exponent; taking the sign off first and
// restoring it afterwards avoids that.
TEST(SignedPow, NegativeSamplesKeepTheirSign) {
  EXPECT_FLOAT_EQ(SignedPow(0.25f, 0.5), 0.5f);
  EXPECT_FLOAT_EQ(SignedPow(-0.25f, 0.5), -0.5f);
  EXPECT_FLOAT_EQ(SignedPow(0.0f, 2.2), 0.0f);
}

TEST(WriterTables, TileSizesAndCompressionsByIndex) {
  EXPECT_EQ(TileSizeInt, (std::array<int, 5>{32, 64, 128, 256, 512}));
  // Position in the table and Imf enumerator have to agree, so inserting or reordering an entry
  // fails here.
  for (std::size_t i = 0; i < EXR_CompModes.size(); ++i) EXPECT_EQ(int(EXR_CompModes[i]), int(i));
  EXPECT_EQ(EXR_CompModes[3], Imf::ZIP_COMPRESSION);
  EXPECT_EQ(EXR_CompModes[7], Imf::B44A_COMPRESSION);
}

// The 1000 x 600 example at tile 64: levels, tiles, texts, progress and the order in
// which the last tile rows are written, on a constant source of every output type.
TEST(EXRWriter, ThousandBySixHundredAtTile64) {
  TempFile out("example.exr");
  // Weights that sum to 1 leave a constant unchanged at each level. The integer lies above the
  // signed 32-bit range and needs more digits than a float holds, so a conversion through either
  // would show.
  const double halfValue = 0.3, floatValue = 0.7, intValue = 3000000007.0;
  MemoryReader reader(1000, 600, {{"H", Pixel::Half}, {"F", Pixel::Float}, {"I", Pixel::Int}},
                      [&](int, int, int c) { return c == 0 ? halfValue : c == 1 ? floatValue : intValue; });
  RecordingMonitor monitor;
  ASSERT_TRUE(Convert(reader, out.path, monitor));

  EXPECT_EQ(Imf::globalThreadCount(), 2 * hkit::LightWave::GetNumCores());
  // 223 tiles plus 37 band steps (600 / 16, rounded down).
  EXPECT_EQ(monitor.total, 260u);
  EXPECT_EQ(monitor.counted, 260u);
  EXPECT_EQ(monitor.doneCalls, 1);
  const std::vector<std::string> texts = monitor.texts();
  ASSERT_GE(texts.size(), 2u);
  // Halving 1000 and rounding up reaches 1 after ten steps, hence 11 levels. Levels 0 to 3 have 16
  // x 10, 8 x 5, 4 x 3 and 2 x 2 tiles, 216 together, and the seven smaller levels one each.
  EXPECT_EQ(texts[0], "Writing 11 Levels (223 Tiles)");
  EXPECT_EQ(texts[1], IlmThread::supportsThreads() ? "Multi-Threaded" : "Single Threaded");
  EXPECT_EQ(texts.back(), "Conversion Done.");
  const int cleaning = IndexOf(texts, "Cleaning up...");
  ASSERT_GT(cleaning, 0);
  // After the cleaning text come two texts for each of the seven unfinished levels, then the
  // closing one: that puts it 2 + 14 entries before the end.
  EXPECT_EQ(cleaning, int(texts.size()) - 2 - 2 * 7) << "levels 4 to 10 finish after the last band";
  // Level 3 (125 x 75) completes its last tile row (75 = 600 >> 3) with the last band.
  EXPECT_LT(IndexOf(texts, "Writing Level 3 Tiles (216/223)"), cleaning);
  // Level 4 (63 x 38) has one tile row, not complete after the last band (600 >> 4 = 37).
  EXPECT_GT(IndexOf(texts, "Writing Level 4 Tiles (217/223)"), cleaning);
  // Only this tile row's "Processing..." and the closing text follow it.
  EXPECT_EQ(IndexOf(texts, "Writing Level 10 Tiles (223/223)"), int(texts.size()) - 3);
  // One "Processing..." per band (10) and per tile row written (27), as many tile rows
  // as "Writing Level" texts.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Processing..."), 37);
  // Levels 0 to 3 have 10, 5, 3 and 2 tile rows; the seven levels below have one each.
  EXPECT_EQ(CountPrefix(texts, "Writing Level "), 27);
  // The band steps are the "Processing..." texts that follow no tile row: 4 for each full
  // band of 64 rows, 1 for the last band of 24.
  std::vector<unsigned> bandSteps;
  for (std::size_t i = 0; i < monitor.steps.size(); ++i)
    if (monitor.steps[i].text == "Processing..." && monitor.steps[i - 1].text.rfind("Writing Level", 0) != 0)
      bandSteps.push_back(monitor.steps[i].increment);
  EXPECT_EQ(bandSteps, (std::vector<unsigned>{4, 4, 4, 4, 4, 4, 4, 4, 4, 1}));
  Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
  EXPECT_TRUE(file.isComplete());
  const Imf::Header& header = file.header();
  std::set<std::string> attributes;
  for (Imf::Header::ConstIterator a = header.begin(); a != header.end(); ++a) attributes.insert(a.name());
  // The set is compared whole, so an attribute added to the output header has to be added here
  // too.
  EXPECT_EQ(attributes, (std::set<std::string>{"channels", "compression", "dataWindow", "displayWindow", "lineOrder",
                                               "pixelAspectRatio", "screenWindowCenter", "screenWindowWidth", "tiles",
                                               "type"}));
  // Tile rows of different levels finish interleaved. With this line order OpenEXR stores tiles as
  // they arrive instead of holding them back until their turn.
  EXPECT_EQ(header.lineOrder(), Imf::RANDOM_Y);
  EXPECT_EQ(header.compression(), Imf::ZIP_COMPRESSION);
  EXPECT_EQ(header.tileDescription().xSize, 64u);
  EXPECT_EQ(header.tileDescription().mode, Imf::MIPMAP_LEVELS);
  // Rounding up gives 75 rows a next level of 38; rounding down would give 37 and lose the last
  // source row from the levels.
  EXPECT_EQ(header.tileDescription().roundingMode, Imf::ROUND_UP);
  EXPECT_EQ(header.channels().findChannel("H")->type, Imf::HALF);
  EXPECT_EQ(header.channels().findChannel("F")->type, Imf::FLOAT);
  EXPECT_EQ(header.channels().findChannel("I")->type, Imf::UINT);

  ASSERT_EQ(file.numLevels(), 11);
  const int sizes[11][2] = {{1000, 600}, {500, 300}, {250, 150}, {125, 75}, {63, 38}, {32, 19},
                            {16, 10},    {8, 5},     {4, 3},     {2, 2},    {1, 1}};
  int tiles = 0;
  for (int level = 0; level < 11; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    EXPECT_EQ(file.levelWidth(level), sizes[level][0]);
    EXPECT_EQ(file.levelHeight(level), sizes[level][1]);
    tiles += file.numXTiles(level) * file.numYTiles(level);
    const Level data = ReadLevel(file, level);
    const half h(static_cast<float>(halfValue));
    for (int y = 0; y < data.height; ++y)
      for (int x = 0; x < data.width; ++x) {
        ASSERT_NEAR(data.at("F", x, y), floatValue, 1e-6) << x << "," << y;
        // Halves between 0.25 and 0.5 are about 2.44e-4 apart, so this tolerance accepts no
        // neighbouring half value.
        ASSERT_NEAR(data.at("H", x, y), double(float(h)), 2e-4) << x << "," << y;
        ASSERT_EQ(data.at("I", x, y), intValue) << x << "," << y;
      }
  }
  EXPECT_EQ(tiles, 223);
}

// OpenEXR knows only HALF, FLOAT and UINT, so five source types fold onto three: the 8- and 16-bit
// integers become HALF, and 32-bit integers stay integers.
TEST(EXRWriter, OutputTypesFollowTheSourceTypes) {
  TempFile out("types.exr");
  MemoryReader reader(9, 7,
                      {{"c8", Pixel::UChar}, {"s16", Pixel::Short}, {"i32", Pixel::Int}, {"h", Pixel::Half},
                       {"f", Pixel::Float}},
                      [](int x, int y, int) { return (x + y) / 20.0; });
  RecordingMonitor monitor;
  ASSERT_TRUE(Convert(reader, out.path, monitor, Options{.tile = 32}));
  Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
  const Imf::ChannelList& channels = file.header().channels();
  EXPECT_EQ(channels.findChannel("c8")->type, Imf::HALF);
  EXPECT_EQ(channels.findChannel("s16")->type, Imf::HALF);
  EXPECT_EQ(channels.findChannel("i32")->type, Imf::UINT);
  EXPECT_EQ(channels.findChannel("h")->type, Imf::HALF);
  EXPECT_EQ(channels.findChannel("f")->type, Imf::FLOAT);
  EXPECT_EQ(file.numLevels(), 5);  // 9x7, 5x4, 3x2, 2x1, 1x1
}

// Every level of a varying source matches the filter's definition, for each kernel and for
// gammas, on odd sizes whose last rows and columns stand in for the ones beyond the edge.
TEST(EXRWriter, LevelsMatchTheFilterDefinition) {
  const int W = 37, H = 23;
  // Values stay between 0.05 and 0.95, so the gammas meet no negative numbers here, and the y * y
  // term makes neighbouring rows differ irregularly.
  auto source = [](int x, int y) { return 0.05 + 0.9 * std::fabs(std::sin(0.37 * x + 0.11 * y * y)); };
  struct Case {
    ExrFilterMode mode;
    float sg, tg;
  };
  // Equal gammas other than 1 show that averaging happens in linear light although level 0 is a
  // plain copy; unequal ones also change level 0. The last case has gammas that are not positive.
  const std::vector<Case> cases = {{EXR_FILTER_BOX, 1, 1},      {EXR_FILTER_DISTANCE, 1, 1}, {EXR_FILTER_GAUSSIAN, 1, 1},
                                   {EXR_FILTER_GAUSSIAN, 2.2f, 2.2f}, {EXR_FILTER_BOX, 1, 2.2f},  {EXR_FILTER_BOX, 2.2f, 1},
                                   {EXR_FILTER_GAUSSIAN, 0.0f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " gammas " << c.sg << " " << c.tg);
    TempFile out("filter.exr");
    MemoryReader reader(W, H, {{"Y", Pixel::Float}}, [&](int x, int y, int) { return source(x, y); });
    RecordingMonitor monitor;
    // Tile 8 splits the 23 rows into bands of 8, 8 and 7. From level 4 on, a pixel covers 16 or
    // more rows, so its sum has to be carried from one band to the next.
    ASSERT_TRUE(Convert(reader, out.path, monitor,
                        Options{.tile = 8, .mode = c.mode, .sourceGamma = c.sg, .targetGamma = c.tg}));
    Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
    ASSERT_EQ(file.numLevels(), 7);
    // A gamma of zero or below counts as 1.
    const double sg = c.sg > 0 ? c.sg : 1, tg = c.tg > 0 ? c.tg : 1;
    for (int level = 0; level < file.numLevels(); ++level) {
      const Level data = ReadLevel(file, level);
      for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
          ASSERT_NEAR(data.at(0, x, y), Reference(source, W, H, level, x, y, c.mode, sg, tg), 2e-5)
              << "level " << level << " at " << x << "," << y;
    }
  }
}

TEST(EXRWriter, NegativeSamplesPassTheGammaWithoutNaN) {
  TempFile out("negative.exr");
  MemoryReader reader(10, 10, {{"Y", Pixel::Float}}, [](int x, int, int) { return x < 5 ? -0.25 : 0.25; });
  RecordingMonitor monitor;
  // Gamma 2 turns the samples into -0.0625 and 0.0625 in linear light, and the box gives both the
  // same weight, so a mixed pair cancels out.
  ASSERT_TRUE(Convert(reader, out.path, monitor,
                      Options{.tile = 32, .mode = EXR_FILTER_BOX, .sourceGamma = 2.0f, .targetGamma = 2.0f}));
  Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
  const Level base = ReadLevel(file, 0);
  EXPECT_NEAR(base.at(0, 0, 0), -0.25, 1e-6);
  EXPECT_NEAR(base.at(0, 9, 9), 0.25, 1e-6);
  for (int level = 1; level < file.numLevels(); ++level) {
    const Level data = ReadLevel(file, level);
    for (double v : data.channels[0]) ASSERT_TRUE(std::isfinite(v)) << "level " << level;
  }
  // Level 1 pixel 2 spans columns 4 (negative) and 5 (positive): linear sum 0, so 0.
  EXPECT_NEAR(ReadLevel(file, 1).at(0, 2, 0), 0.0, 1e-6);
}

// With width 1000, level 4 column 62 draws on source columns 992 .. 1007, where the
// columns past the edge read column 999.
TEST(EXRWriter, ColumnsPastTheRightEdgeReadTheLastColumn) {
  TempFile out("edge.exr");
  // A height of 16 is exactly one level 4 block, so only the columns run past an edge.
  MemoryReader reader(1000, 16, {{"Y", Pixel::Float}}, [](int x, int, int) { return x == 999 ? 1.0 : 0.0; });
  RecordingMonitor monitor;
  ASSERT_TRUE(Convert(reader, out.path, monitor, Options{.mode = EXR_FILTER_BOX}));
  Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
  const Level level4 = ReadLevel(file, 4);
  ASSERT_EQ(level4.width, 63);
  // Columns 992 to 998 are 0. Column 999 is 1 and is read again for 1000 to 1007: nine ones among
  // sixteen equal weights.
  EXPECT_NEAR(level4.at(0, 62, 0), 9.0 / 16.0, 1e-6);
  // Column 61 covers 976 to 991, so it must not see the bright last column.
  EXPECT_NEAR(level4.at(0, 61, 0), 0.0, 1e-6);
}

// Integer channels keep their values: level 0 is a copy, coarser levels average in a
// wider type and round.
TEST(EXRWriter, IntegerChannelsKeepTheirValues) {
  TempFile out("ids.exr");
  // Four such values add up to about 16000000000, far beyond 32 bits, which is why the average
  // needs a wider type.
  auto id = [](int x, int y) { return double(std::uint32_t(x) * 1000003u + std::uint32_t(y) * 7u + 4000000000u); };
  MemoryReader reader(13, 11, {{"id", Pixel::Int}, {"count", Pixel::Int}},
                      [&](int x, int y, int c) { return c == 0 ? id(x, y) : double(x + y); });
  RecordingMonitor monitor;
  // The source gamma is set on purpose: the expected integers below are plain averages, so the
  // gamma must not touch them.
  ASSERT_TRUE(Convert(reader, out.path, monitor, Options{.tile = 8, .mode = EXR_FILTER_BOX, .sourceGamma = 2.2f}));
  Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
  const Level base = ReadLevel(file, 0);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) {
      ASSERT_EQ(base.at("id", x, y), id(x, y));
      ASSERT_EQ(base.at("count", x, y), double(x + y));
    }
  const Level level1 = ReadLevel(file, 1);
  for (int y = 0; y < level1.height; ++y)
    for (int x = 0; x < level1.width; ++x) {
      double sum = 0;
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) sum += id(std::min(2 * x + k, 12), std::min(2 * y + j, 10));
      // nearbyint rounds ties to even by default, and the writer has to agree. Ties do occur: in
      // the last column both samples across are column 12 and the two rows differ by 7, so the
      // average ends in .5.
      ASSERT_EQ(level1.at("id", x, y), std::nearbyint(sum / 4)) << x << "," << y;
    }
  // x + y over a 2x2 block averages to 2x + 2y + 1, exactly.
  EXPECT_EQ(level1.at("count", 1, 1), 5.0);
}

TEST(EXRWriter, TileLargerThanTheSourceGivesOneBand) {
  TempFile out("small.exr");
  MemoryReader reader(50, 20, {{"R", Pixel::UChar}}, [](int, int, int) { return 0.5; });
  RecordingMonitor monitor;
  ASSERT_TRUE(Convert(reader, out.path, monitor));
  // The band is cut to the 20 rows that exist; the reader is not asked for a full tile of 64.
  EXPECT_EQ(reader.bandsRead(), 1);
  EXPECT_EQ(reader.rowsDelivered(), 20);
  Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
  EXPECT_TRUE(file.isComplete());
  EXPECT_EQ(file.numLevels(), 7);
  const Level top = ReadLevel(file, 6);
  // 0.5 in eight bits is 127.5 and is expected as 127. The tolerance covers rounding to HALF but
  // is too small to accept 0.5 itself.
  EXPECT_NEAR(top.at(0, 0, 0), 127.0 / 255.0, 1e-3);
}

// A read that fails, on the calling thread (first band) or on the read-ahead worker
// (later bands), leaves WriteNow as an exception; nothing more is written and no file
// is left.
TEST(EXRWriter, ReaderFailuresLeaveWriteNow) {
  // At tile 32 the 300 rows make ten bands, so a failure in band 3 comes with some data already
  // handled and more still to come.
  for (int band : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << "failing band " << band);
    TempFile out("damaged.exr");
    MemoryReader reader(40, 300, {{"R", Pixel::Float}}, [](int, int, int) { return 1.0; });
    reader.failAtBand(band);
    RecordingMonitor monitor;
    {
      // The writer lives in its own block so that its destructor has run before the directory is
      // checked.
      EXRWriter writer(&reader, &monitor, out.path, Imf::ZIP_COMPRESSION, 32, EXR_FILTER_GAUSSIAN);
      std::string message;
      try {
        writer.WriteNow(message, 1.0f, 1.0f);
        ADD_FAILURE() << "WriteNow returned";
      } catch (const std::runtime_error& e) {
        // The reader's own message has to arrive unchanged, also when it was thrown on the worker
        // thread. An exception of another type would escape this handler and fail the test.
        EXPECT_EQ(std::string(e.what()), "source damaged at band " + std::to_string(band));
      }
    }
    EXPECT_FALSE(monitor.saw("Conversion Done."));
    EXPECT_FALSE(monitor.saw("Cleaning up..."));
    // Nothing of the failed conversion is left.
    EXPECT_TRUE(std::filesystem::is_empty(out.dir.path()));
  }
}

// Both refusals come from the constructor, before WriteNow could start. The types differ:
// runtime_error for a source without channels, invalid_argument for a tile size of 0.
TEST(EXRWriter, RefusesSourcesWithoutChannelsAndBadTileSizes) {
  TempFile out("refused.exr");
  MemoryReader empty(8, 8, {}, [](int, int, int) { return 0.0; });
  RecordingMonitor monitor;
  EXPECT_THROW(EXRWriter(&empty, &monitor, out.path, Imf::ZIP_COMPRESSION, 64, EXR_FILTER_GAUSSIAN),
               std::runtime_error);
  MemoryReader one(8, 8, {{"Y", Pixel::Float}}, [](int, int, int) { return 0.0; });
  EXPECT_THROW(EXRWriter(&one, &monitor, out.path, Imf::ZIP_COMPRESSION, 0, EXR_FILTER_GAUSSIAN),
               std::invalid_argument);
}

// Every compression gives the levels of the uncompressed file, edge tiles of every size
// included (exactly, or for the lossy ones within their loss).
TEST(EXRWriter, EveryCompressionWritesTheSameLevels) {
  auto convert = [](const std::string& path, Imf::Compression compression) {
    // R takes multiples of 1/32 and G multiples of 1/128, which half and float hold exactly. At
    // tile 32 the 70 x 45 source leaves edge tiles 6 wide and 13 high.
    MemoryReader reader(70, 45, {{"R", Pixel::Half}, {"G", Pixel::Float}},
                        [](int x, int y, int c) { return c == 0 ? 0.25 + ((x * 7 + y * 3) % 17) / 32.0 : (x + y) / 128.0; });
    RecordingMonitor monitor;
    return Convert(reader, path, monitor, Options{.tile = 32, .compression = compression});
  };
  TempFile plain("plain.exr");
  ASSERT_TRUE(convert(plain.path, Imf::NO_COMPRESSION));
  Imf::TiledInputFile reference(plain.path.c_str(), convtest::kReadBackThreads);
  for (std::size_t i = 0; i < EXR_CompModes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "compression " << i);
    TempFile out("compression.exr");
    ASSERT_TRUE(convert(out.path, EXR_CompModes[i]));
    Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
    EXPECT_TRUE(file.isComplete());
    EXPECT_EQ(file.header().compression(), EXR_CompModes[i]);
    // B44 and B44A lose precision only in HALF channels, PXR24 only in FLOAT ones. The other
    // channel of each has to match exactly, hence the tolerance of 0.
    const bool lossyHalf = EXR_CompModes[i] == Imf::B44_COMPRESSION || EXR_CompModes[i] == Imf::B44A_COMPRESSION;
    const bool lossyFloat = EXR_CompModes[i] == Imf::PXR24_COMPRESSION;
    ASSERT_EQ(file.numLevels(), reference.numLevels());
    for (int level = 0; level < file.numLevels(); ++level) {
      const Level got = ReadLevel(file, level), want = ReadLevel(reference, level);
      for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
          ASSERT_NEAR(got.at("R", x, y), want.at("R", x, y), lossyHalf ? 1e-2 : 0.0) << "level " << level << " at " << x << "," << y;
          ASSERT_NEAR(got.at("G", x, y), want.at("G", x, y), lossyFloat ? 1e-4 : 0.0) << "level " << level << " at " << x << "," << y;
        }
    }
  }
}

// The host's progress monitor sees the counted progress reach its total, and the user's
// stop there ends the conversion.
TEST(EXRWriter, ReportsThroughTheHostMonitor) {
  simhost::Host host;
  // The monitor below is given no host; it finds one through this global lookup, so the lookup is
  // set before the first Monitor is built.
  hkit::SetSuperGlobal(&simhost::Host::globalLookup);
  simhost::Monitors& monitors = host.service<simhost::Monitors>();
  {
    TempFile out("hosted.exr");
    MemoryReader reader(300, 200, {{"Y", Pixel::Half}}, [](int x, int, int) { return x / 300.0; });
    hkit::Monitor monitor("Converting");
    EXRWriter writer(&reader, &monitor, out.path, Imf::ZIP_COMPRESSION, 64, EXR_FILTER_GAUSSIAN);
    std::string message;
    ASSERT_TRUE(writer.WriteNow(message, 1.0f, 1.0f));
    const simhost::Monitors::Monitor shown = monitors.latest();
    // 200 div 16 for the bands; tiles 5x4 + 3x2 + 2x1 and 1 for each of the 7 levels below.
    EXPECT_EQ(shown.total, 12u + 20u + 6u + 2u + 7u);
    // Equality catches both a step that was left out and one counted twice.
    EXPECT_EQ(shown.count, shown.total);
    EXPECT_TRUE(shown.done);
    EXPECT_EQ(shown.texts.back(), "Conversion Done.");
  }
  {
    TempFile out("hosted-stop.exr");
    MemoryReader reader(300, 200, {{"Y", Pixel::Half}}, [](int, int, int) { return 0.5; });
    hkit::Monitor monitor("Converting");
    // The stop is armed before WriteNow starts and falls early in the run. It ends in a false
    // return, not an exception, and the host's monitor is not marked done.
    monitors.abortAtStep(5);
    EXRWriter writer(&reader, &monitor, out.path, Imf::ZIP_COMPRESSION, 64, EXR_FILTER_GAUSSIAN);
    std::string message;
    EXPECT_FALSE(writer.WriteNow(message, 1.0f, 1.0f));
    EXPECT_FALSE(monitors.latest().done);
  }
}

// Shapes at the edges of the level arithmetic: one-pixel-wide and one-row-high sources, a
// single pixel, tile edges that are no powers of two (below 4 the progress still counts).
// A constant source stays constant at every level, every tile of every level is written
// and the counted progress reaches its total.
TEST(EXRWriter, ConstantSourceOfEveryShape) {
  struct Case {
    int width, height, tile;
    ExrFilterMode mode;
  };
  // Among these, 1 x 777 keeps halving its height while the width stays 1, 2000 x 9 has fewer rows
  // than one tile, and tile 1 gives 40 bands of a single row. Tiles 3 and 1 have no whole quarter,
  // so their progress counts single rows.
  const std::vector<Case> cases = {
      {1, 1, 64, EXR_FILTER_GAUSSIAN},   {1, 777, 32, EXR_FILTER_GAUSSIAN}, {777, 1, 32, EXR_FILTER_BOX},
      {2, 3, 4, EXR_FILTER_DISTANCE},    {301, 97, 48, EXR_FILTER_GAUSSIAN}, {130, 257, 100, EXR_FILTER_BOX},
      {31, 29, 3, EXR_FILTER_GAUSSIAN},  {2000, 9, 512, EXR_FILTER_BOX},    {5, 40, 1, EXR_FILTER_GAUSSIAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " tile " << c.tile << " mode " << int(c.mode));
    TempFile out("shape.exr");
    // 123456789 does not fit a float, which would round it to 123456792, so the exact check below
    // shows that integers stay integers.
    MemoryReader reader(c.width, c.height, {{"H", Pixel::Half}, {"F", Pixel::Float}, {"I", Pixel::Int}},
                        [](int, int, int ch) { return ch == 0 ? 0.3 : ch == 1 ? 0.7 : 123456789.0; });
    RecordingMonitor monitor;
    ASSERT_TRUE(Convert(reader, out.path, monitor, {.tile = c.tile, .mode = c.mode}));
    EXPECT_EQ(monitor.counted, monitor.total);
    // Full bands plus a shortened last one have to add up to the height, with no row read twice or
    // beyond the end.
    EXPECT_EQ(reader.rowsDelivered(), c.height);
    Imf::TiledInputFile file(out.path.c_str(), convtest::kReadBackThreads);
    ASSERT_TRUE(file.isComplete());
    for (int level = 0; level < file.numLevels(); ++level) {
      const Level data = ReadLevel(file, level);
      for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x) {
          ASSERT_NEAR(data.at("F", x, y), 0.7, 1e-5) << "level " << level << " at " << x << "," << y;
          ASSERT_NEAR(data.at("H", x, y), double(float(half(0.3f))), 2e-4) << "level " << level << " at " << x << "," << y;
          ASSERT_EQ(data.at("I", x, y), 123456789.0) << "level " << level << " at " << x << "," << y;
        }
    }
  }
}
