/*
 * Checks the sampler from the bottom up: the wrapping of one coordinate, then the choice of mip
 * levels, then filtered reads and gradients through a whole image. Most expectations are
 * hand-worked numbers, or values recomputed from the function that filled the test image, so a
 * wrong texel, level or weight shows up as a wrong number. The image tests build a picture in
 * memory or write a temporary EXR file, take a raw group pointer from its source and sample with
 * it. Later tests compare two ways of reaching the same texels: many threads against one, small
 * tiles against large, far positions against near ones. These ask for exact equality, so even a
 * change in the order of float operations can make them fail.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "TestImages.h"
#include "core/Sampler.h"
#include "core/zantoCoreImage.h"

namespace {

using testimg::MemoryImage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One texel coordinate sent through WrapTexel on a level n texels wide. When valid is false, out
// equals in: a coordinate that hits no texel must come back unchanged.
struct WrapCase {
  CI_Tile mode;
  int n;
  int in;
  bool valid;
  int out;
};

// Repeat has period n and mirror has period 2 * (n - 1). On 4 texels mirror therefore repeats
// every 6: 4 reflects to 2 and 6 lands on 0 again. INT_MIN is a multiple of 4, so repeat gives 0;
// the case is there because negating or offsetting that value would overflow.
TEST(Wrap, TexelCoordinatesThroughEveryMode) {
  const WrapCase cases[] = {
      {CI_Repeat, 4, -1, true, 3},  {CI_Repeat, 4, 4, true, 0},       {CI_Repeat, 4, 5, true, 1},
      {CI_Repeat, 4, -5, true, 3},  {CI_Repeat, 4, INT_MIN, true, 0}, {CI_Mirror, 4, -1, true, 1},
      {CI_Mirror, 4, 4, true, 2},   {CI_Mirror, 4, 6, true, 0},       {CI_Edge, 4, -5, true, 0},
      {CI_Edge, 4, 9, true, 3},     {CI_Reset, 4, -1, false, -1},     {CI_Reset, 4, 4, false, 4},
      {CI_Reset, 4, 3, true, 3},    {CI_Reset4, 4, -1, false, -1},    {CI_Reset4, 4, 2, true, 2},
      // Values from scene files outside 0..4 act as reset.
      {static_cast<CI_Tile>(9), 4, -1, false, -1}, {static_cast<CI_Tile>(-1), 4, 7, false, 7},
      {static_cast<CI_Tile>(9), 4, 1, true, 1},
      // A level one texel wide reads texel 0 in every mode.
      {CI_Reset, 1, 7, true, 0},    {CI_Repeat, 1, -3, true, 0},      {CI_Mirror, 1, 5, true, 0},
      {CI_Edge, 1, -9, true, 0},    {static_cast<CI_Tile>(12), 1, 4, true, 0},
  };
  // WrapTexel rewrites its argument in place, so each case works on a copy and keeps c.in for the
  // failure message.
  for (const WrapCase& c : cases) {
    int coordinate = c.in;
    EXPECT_EQ(WrapTexel(coordinate, c.n, c.mode), c.valid) << "mode " << c.mode << " n " << c.n << " c " << c.in;
    EXPECT_EQ(coordinate, c.out) << "mode " << c.mode << " n " << c.n << " c " << c.in;
  }
}

TEST(Wrap, MirrorReflectsWithoutRepeatingTheEdges) {
  // The edge texels 0 and 3 appear once per turn, not twice, which is what makes the period 6 and
  // not 8. Coordinate -4 equals 2 modulo 6, and 5 folds back to 6 - 5 = 1.
  const int expected[] = {2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1};  // -4 ... 7 on 4 texels
  for (int c = -4; c <= 7; ++c) {
    int coordinate = c;
    EXPECT_TRUE(WrapTexel(coordinate, 4, CI_Mirror));
    EXPECT_EQ(coordinate, expected[c + 4]) << c;
  }
  // The largest int must still land on a texel. Only the range is asked for here, which is enough
  // to catch an overflow in the reflection.
  int far = INT_MAX;
  EXPECT_TRUE(WrapTexel(far, 4, CI_Mirror));
  EXPECT_TRUE(far >= 0 && far <= 3);
}

// The bounds lo and hi are both inclusive, so 10..13 is an axis of four texels. Coordinate 9 is
// one step before it: repeat takes the last texel, 13, while mirror reflects about 10 and gives
// 11.
TEST(Wrap, WrapHonoursLo) {
  int c = 9;
  EXPECT_TRUE(Wrap(c, 10, 13, CI_Repeat));
  EXPECT_EQ(c, 13);
  c = 9;
  EXPECT_TRUE(Wrap(c, 10, 13, CI_Mirror));
  EXPECT_EQ(c, 11);
  c = 3;
  EXPECT_TRUE(Wrap(c, 5, 5, CI_Reset));  // hi = lo: always lo
  EXPECT_EQ(c, 5);
  // Mode 4 shares the reset function itself, so the two modes cannot drift apart.
  EXPECT_EQ(wrapFuncs[4], &WrapReset);
  // The table's entries called alone: one texel gives lo, an empty axis no texel.
  c = 8;
  EXPECT_TRUE(WrapMirror(c, 5, 5));
  EXPECT_EQ(c, 5);
  c = 8;
  EXPECT_TRUE(WrapRepeat(c, 5, 5));
  EXPECT_EQ(c, 5);
  c = 8;
  // With hi below lo there is no texel to give. The functions must report that before dividing by
  // a period of zero, and leave c as it was, which the check for 8 after them confirms.
  EXPECT_FALSE(WrapRepeat(c, 5, 4));
  EXPECT_FALSE(WrapMirror(c, 5, 4));
  EXPECT_FALSE(WrapEdge(c, 5, 4));
  EXPECT_EQ(c, 8);
  EXPECT_FALSE(Wrap(c, 5, 4, CI_Edge));
}

// One call of ChooseLevels: spot is the spot size as a fraction of the image, lo and hi are the
// two levels expected, and w is the share of hi in the mix.
struct LevelCase {
  double spot;
  double blend;
  int lo, hi;
  double w;
};

// Thirteen levels mean a finest level 4096 texels wide, so the level is log2(spot * 4096), clamped
// to 0..12. A spot of 1.5 / 4096 gives 0.585. The blend says how much of the step between two
// levels is used for mixing: at 0.5 mixing starts at 0.5 and w is (0.585 - 0.5) / 0.5 = 0.17; at
// 0.25 it starts at 0.75, so w stays 0. A NaN spot counts as the finest level, a NaN blend as no
// blending.
TEST(LevelChoice, LevelsAndBlendWeightsOfThirteenLevels) {
  const double frac = std::log2(1.5);
  const LevelCase cases[] = {
      {1.0 / 4096, 1.0, 0, 0, 0.0},
      {1.0 / 2048, 1.0, 1, 1, 0.0},
      {1.5 / 4096, 1.0, 0, 1, frac},
      {1.5 / 4096, 0.0, 0, 1, 0.0},
      {1.5 / 4096, 0.5, 0, 1, (frac - 0.5) / 0.5},  // 0.17
      {1.5 / 4096, 0.25, 0, 1, 0.0},                 // the blend only in the last quarter
      {3.0 / 4096, 1.0, 1, 2, std::log2(3.0) - 1.0},
      {4.0, 1.0, 12, 12, 0.0},
      {kInf, 1.0, 12, 12, 0.0},
      {0.0, 1.0, 0, 0, 0.0},
      {-1.0, 1.0, 0, 0, 0.0},
      {kNaN, 1.0, 0, 0, 0.0},
      {1.5 / 4096, kNaN, 0, 1, 0.0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "spot " << c.spot << " blend " << c.blend);
    const LevelChoice choice = ChooseLevels(c.spot, 13, c.blend);
    EXPECT_EQ(choice.lo, c.lo);
    EXPECT_EQ(choice.hi, c.hi);
    EXPECT_NEAR(choice.w, c.w, 1e-12);
  }
  // The table derives its weights from log2, so these literals check the same results against
  // plain numbers.
  EXPECT_NEAR(ChooseLevels(1.5 / 4096, 13, 1.0).w, 0.585, 1e-3);
  EXPECT_NEAR(ChooseLevels(1.5 / 4096, 13, 0.5).w, 0.17, 1e-2);
  const LevelChoice single = ChooseLevels(1.5 / 4096, 1, 1.0);  // one level: nothing to blend
  EXPECT_EQ(single.lo, 0);
  EXPECT_EQ(single.hi, 0);
}

// The kernel is even and reaches zero at distance 2. At a texel centre the weights are 1/6, 2/3,
// 1/6 and 0, which sum to 1; the bicubic tests below build on these values.
TEST(LevelChoice, CubicBSplineKernel) {
  EXPECT_DOUBLE_EQ(CubicBSpline(0.0), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(CubicBSpline(1.0), 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(CubicBSpline(-1.0), 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(CubicBSpline(0.5), 23.0 / 48.0);
  EXPECT_DOUBLE_EQ(CubicBSpline(-1.5), 1.0 / 48.0);
  EXPECT_EQ(CubicBSpline(2.0), 0.0);
  EXPECT_EQ(CubicBSpline(2.5), 0.0);
}

// Texel centre of (x, y) on a level of that size, as a texture coordinate.
UVPoint centre(int x, int y, int width, int height) {
  // The half texel puts the point in the middle of the texel. Texel 9 of 32 gives 9.5 / 32, which
  // becomes texel position 9 with no fraction, so a bilinear read there has a single texel of
  // weight 1.
  return UVPoint((x + 0.5) / width, (y + 0.5) / height);
}

// As the name checks in the tests show, these four channels make the group RGBA at index 0 and RGB
// at index 1.
const std::vector<std::pair<std::string, Pixel::Type>> kFloatRGBA = {
    {"R", Pixel::Float}, {"G", Pixel::Float}, {"B", Pixel::Float}, {"A", Pixel::Float}};

// 64 x 64, 7 levels, tiles of 16.
class Sampler : public testing::Test {
 protected:
  // Returns a pointer that does not own the group, so m has to stay alive for as long as the
  // result is used.
  static const ChannelGroup* group(const MemoryImage& m, int k) {
    return m.source->GetLayers(false)[0][static_cast<std::size_t>(k)].get();
  }
  // Samples a square spot with the same wrap mode on both axes and returns the coverage. The
  // results go into colour and alpha of the fixture and stay there until a later call overwrites
  // them. With the default blend of 0 a size between two levels reads the finer one alone.
  float spot(const MemoryImage& m, UVPoint p, double size, const ChannelGroup* g, CI_Tile wrap = CI_Repeat,
             double blend = 0.0) {
    return m.image.EvaluateSpot(p, size, size, blend, g, colour, alpha, wrap, wrap);
  }
  // The value -7 marks an output that was not written. GoogleTest builds a new fixture for each
  // test, so every test starts with these marks.
  float colour[4] = {-7, -7, -7, -7};
  float alpha = -7;
};

// A spot of 2 / 64 covers two texels of the finest level, and log2(2) selects level 1, which is 32
// x 32. A group with one channel also hands its value to alpha, while the fourth colour entry is
// set to 1.
TEST_F(Sampler, BilinearAtATexelCentreIsThatTexel) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  const ChannelGroup* y = group(m, 0);
  EXPECT_EQ(spot(m, centre(9, 20, 32, 32), 2.0 / 64, y), 1.0f);  // level 1 exactly: bilinear
  EXPECT_EQ(colour[0], testimg::defaultValue(0, 1, 9, 20));
  EXPECT_EQ(colour[3], 1.0f);
  EXPECT_EQ(alpha, colour[0]);
}

// The finest level is read with the bicubic filter, which smooths even at a texel centre. The
// single bright texel gives 2/3 * 2/3 = 4/9 at its own centre, 1/6 * 2/3 = 1/9 one texel to the
// side and nothing two texels away.
TEST_F(Sampler, BicubicAtATexelCentreBlendsTheNeighbours) {
  const auto spike = [](int, int level, int x, int y) { return level == 0 && x == 10 && y == 7 ? 1.0f : 0.0f; };
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}}, spike);
  const ChannelGroup* y = group(m, 0);
  const double centreWeight = CubicBSpline(0.0), sideWeight = CubicBSpline(1.0);
  EXPECT_NEAR(spot(m, centre(10, 7, 64, 64), 1.0 / 64, y), 1.0f, 1e-6);
  EXPECT_EQ(colour[0], static_cast<float>(centreWeight * centreWeight));  // 4/9, not the texel itself
  spot(m, centre(11, 7, 64, 64), 1.0 / 64, y);
  EXPECT_EQ(colour[0], static_cast<float>(sideWeight * centreWeight));
  spot(m, centre(12, 7, 64, 64), 1.0 / 64, y);
  EXPECT_EQ(colour[0], 0.0f);
}

// At u = 0 the texel position on level 1 is -0.5, halfway between texels -1 and 0. Reset drops
// texel -1, leaving coverage 0.5 and a value of 0.8 * 0.5 = 0.4. At u = -1 / 32 the position is
// -1.5, and both columns read lie outside.
TEST_F(Sampler, ResetEdgesFadeValuesWithCoverage) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}}, [](int, int, int, int) { return 0.8f; });
  const ChannelGroup* y = group(m, 0);
  const double level1 = 2.0 / 64;
  const UVPoint leftEdge(0.0, 5.5 / 32);
  EXPECT_EQ(spot(m, leftEdge, level1, y, CI_Reset), 0.5f);
  EXPECT_EQ(colour[0], 0.4f);
  EXPECT_EQ(spot(m, leftEdge, level1, y, static_cast<CI_Tile>(9)), 0.5f);
  EXPECT_EQ(spot(m, UVPoint(-1.0 / 32, 5.5 / 32), level1, y, CI_Reset), 0.0f);  // more than half a texel out
  EXPECT_EQ(colour[0], 0.0f);
  for (CI_Tile wrap : {CI_Repeat, CI_Mirror, CI_Edge}) {
    EXPECT_EQ(spot(m, leftEdge, level1, y, wrap), 1.0f) << wrap;
    EXPECT_EQ(colour[0], 0.8f) << wrap;
  }
  // Bicubic: missing texels lower the value, not the coverage.
  EXPECT_NEAR(spot(m, centre(0, 5, 64, 64), 1.0 / 64, y, CI_Reset), 1.0f, 1e-6);
  // The column at -1 has weight 1/6 and counts as zero, so the value falls to 0.8 * 5/6 = 0.667
  // while the weights still add up to 1.
  EXPECT_NEAR(colour[0], 0.8 * (1.0 - 1.0 / 6.0), 1e-6);
}

// The spot of 4.0 asks for level log2(256) = 8 and is clamped to 6, the last one. Reset would
// normally refuse a point this far outside, but on a one-texel axis each coordinate maps to texel
// 0, so the coverage is full.
TEST_F(Sampler, ALevelOneTexelWideReadsItsTexelEverywhere) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  EXPECT_EQ(spot(m, UVPoint(5.3, -2.0), 4.0, group(m, 0), CI_Reset), 1.0f);  // level 6, 1 x 1
  EXPECT_EQ(colour[0], testimg::defaultValue(0, 6, 0, 0));
}

// Each level holds its own number, so the mix of level 0 and level 1 is the weight itself,
// log2(1.5) = 0.585. Exact equality with wf requires the weight to be rounded to float.
TEST_F(Sampler, LevelsBlendInSinglePrecision) {
  MemoryImage m(64, 64, 16, 7, kFloatRGBA, [](int, int level, int, int) { return static_cast<float>(level); });
  const ChannelGroup* rgba = group(m, 0);
  ASSERT_EQ(rgba->GetName(), "RGBA");
  const double size = 1.5 / 64;  // between level 0 (all 0) and level 1 (all 1)
  const float wf = static_cast<float>(std::log2(1.5));
  EXPECT_NEAR(spot(m, UVPoint(0.3, 0.6), size, rgba, CI_Repeat, 1.0), 1.0f, 1e-6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], wf) << i;
  EXPECT_EQ(alpha, wf);  // the blended fourth value
  spot(m, UVPoint(0.3, 0.6), size, rgba, CI_Repeat, 0.0);
  EXPECT_EQ(colour[0], 0.0f);  // no blending: level 0 only
}

// A plain group of three channels has nothing to put in alpha, so the mark must survive, while the
// fourth colour entry still becomes 1.
TEST_F(Sampler, PlainThreeChannelGroupLeavesAlpha) {
  MemoryImage m(64, 64, 16, 7, kFloatRGBA);
  const ChannelGroup* rgb = group(m, 1);
  ASSERT_EQ(rgb->GetName(), "RGB");
  spot(m, centre(3, 3, 32, 32), 2.0 / 64, rgb);
  EXPECT_EQ(alpha, -7.0f);
  EXPECT_EQ(colour[3], 1.0f);
  EXPECT_EQ(colour[2], testimg::defaultValue(2, 1, 3, 3));
}

// Extents 0 and 2 / 64 average to 1 / 64, the same spot as the second call. Taking the larger
// extent would select level 1 and give a different value.
TEST_F(Sampler, ExtentsAreAveragedIntoOneSpotSize) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  const ChannelGroup* y = group(m, 0);
  const UVPoint p(0.37, 0.81);
  const float c1 = m.image.EvaluateSpot(p, 0.0, 2.0 / 64, 1.0, y, colour, alpha, CI_Repeat, CI_Repeat);
  const float v1 = colour[0];
  const float c2 = m.image.EvaluateSpot(p, 1.0 / 64, 1.0 / 64, 1.0, y, colour, alpha, CI_Repeat, CI_Repeat);
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(v1, colour[0]);
}

// The gradient is the difference between two reads a quarter texel to either side. On level 2 of
// the ramp, at x = 5, that is 5.25 - 4.75 = 0.5.
TEST_F(Sampler, GradientsAcrossAQuarterTexelToEitherSide) {
  MemoryImage flat(64, 64, 16, 7, {{"Y", Pixel::Float}}, [](int, int, int, int) { return 0.3f; });
  float du = -1, dv = -1;
  for (double size : {1.0 / 64, 3.0 / 64, 1.0}) {
    EXPECT_EQ(flat.image.EvaluateSimpleGradient(UVPoint(0.0, 1.0), size, 1.0, group(flat, 0), du, dv, CI_Repeat,
                                                CI_Repeat),
              1.0f);
    EXPECT_EQ(du, 0.0f);
    EXPECT_EQ(dv, 0.0f);
  }
  MemoryImage ramp(64, 64, 16, 7, {{"Y", Pixel::Float}}, [](int, int, int x, int) { return static_cast<float>(x); });
  EXPECT_EQ(ramp.image.EvaluateSimpleGradient(centre(5, 5, 16, 16), 4.0 / 64, 0.0, group(ramp, 0), du, dv, CI_Edge,
                                              CI_Edge),
            1.0f);
  EXPECT_EQ(du, 0.5f);  // half a texel of level 2, not divided by any distance
  EXPECT_EQ(dv, 0.0f);

  // Between levels the differences blend in double, each level's taken as it is.
  MemoryImage steeper(64, 64, 16, 7, {{"Y", Pixel::Float}},
                      [](int, int level, int x, int) { return static_cast<float>(x * (level + 1)); });
  // This point is well away from the borders on both levels, so clamping at the edge does not bend
  // the ramp. The slopes are 1 and 2 per texel, hence differences of 0.5 and 1.0.
  const UVPoint p(0.4, 0.4);
  float du0 = 0, du1 = 0;
  steeper.image.EvaluateSimpleGradient(p, 1.0 / 64, 0.0, group(steeper, 0), du0, dv, CI_Edge, CI_Edge);
  steeper.image.EvaluateSimpleGradient(p, 2.0 / 64, 0.0, group(steeper, 0), du1, dv, CI_Edge, CI_Edge);
  EXPECT_NEAR(du0, 0.5f, 1e-5);
  EXPECT_NEAR(du1, 1.0f, 1e-5);
  const double w = ChooseLevels(1.5 / 64, 7, 1.0).w;
  EXPECT_NEAR(steeper.image.EvaluateSimpleGradient(p, 1.5 / 64, 1.0, group(steeper, 0), du, dv, CI_Edge, CI_Edge),
              1.0f, 1e-6);
  // With w = 0.585 this is about 0.5 * 0.415 + 1.0 * 0.585 = 0.79. The cast comes after the sum;
  // rounding the products first could change the last bit.
  EXPECT_EQ(du, static_cast<float>(du0 * (1.0 - w) + du1 * w));
}

TEST_F(Sampler, RefusedSamplesWriteNothing) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  const ChannelGroup* y = group(m, 0);
  zantoCoreImage empty;
  ChannelGroup foreign(std::string("far"), 5, ChannelGroup::Plain);
  float du = -7, dv = -7;
  EXPECT_EQ(empty.EvaluateSpot(UVPoint(0.5, 0.5), 0.01, 0.01, 1.0, y, colour, alpha, CI_Repeat, CI_Repeat), 0.0f);
  EXPECT_EQ(empty.EvaluateSimpleGradient(UVPoint(0.5, 0.5), 0.01, 1.0, y, du, dv, CI_Repeat, CI_Repeat), 0.0f);
  EXPECT_EQ(spot(m, UVPoint(0.5, 0.5), 0.01, nullptr), 0.0f);
  EXPECT_EQ(spot(m, UVPoint(0.5, 0.5), 0.01, &foreign), 0.0f);  // index beyond the image's channels
  for (UVPoint p : {UVPoint(kNaN, 0.5), UVPoint(0.5, kInf), UVPoint(-kInf, 0.5), UVPoint(1e12, 0.5),
                    UVPoint(0.5, -3e7)}) {
    EXPECT_EQ(spot(m, p, 0.01, y, CI_Edge), 0.0f);
    EXPECT_EQ(m.image.EvaluateSimpleGradient(p, 0.01, 1.0, y, du, dv, CI_Edge, CI_Edge), 0.0f);
  }
  // These checks have to come before the final call of the test, which succeeds and overwrites
  // colour and alpha.
  for (float c : colour) EXPECT_EQ(c, -7.0f);
  EXPECT_EQ(alpha, -7.0f);
  EXPECT_EQ(du, -7.0f);
  EXPECT_EQ(dv, -7.0f);
  // Huge but finite spot sizes are fine: the coarsest level.
  EXPECT_EQ(spot(m, UVPoint(0.5, 0.5), 1e300, y, CI_Edge), 1.0f);
}

TEST_F(Sampler, LocalTexelReadsTheTexelUnderThePoint) {
  MemoryImage m(64, 64, 16, 7, {{"Y", Pixel::Float}});
  // This call takes an image coordinate, unlike the bilinear and bicubic level reads, which take
  // texel positions. The point lies 0.9 and 0.6 of the way through its texel, so rounding to the
  // nearest index instead of finding the texel that contains it would be wrong.
  UVPoint p((3 + 0.9) / 32, (2 + 0.6) / 32);  // texel position (3.4, 2.1)
  float out = -1;
  EXPECT_EQ(m.image.GetLevel(1)->getLocalTexel(p, group(m, 0), &out, CI_Reset, CI_Reset), 1.0f);
  EXPECT_EQ(out, testimg::defaultValue(0, 1, 3, 2));
  UVPoint outside(-0.5, 0.5);
  // Outside the level this read clears the output to zero, whereas a refused EvaluateSpot leaves
  // it untouched.
  EXPECT_EQ(m.image.GetLevel(1)->getLocalTexel(outside, group(m, 0), &out, CI_Reset, CI_Reset), 0.0f);
  EXPECT_EQ(out, 0.0f);
}

// Render threads sampling one real file at once see the single-threaded results.
TEST(SamplerConcurrency, ThreadsSampleARealFileAlike) {
  testimg::TempDir dir;
  testimg::ExrLayout layout;
  layout.width = 200;
  layout.height = 120;
  layout.tileWidth = layout.tileHeight = 16;
  layout.channels = {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}};
  const std::string path = dir / "shared.exr";
  testimg::writeTiled(path, layout, [](int c, int level, int x, int y) {
    return static_cast<float>((x * 7 + y * 3 + c * 11 + level * 5) % 32) / 32.0f;
  });
  const int kThreads = 8, kSamples = 3000;
  // Depends on nothing but the image, thread and i, so the reference pass and the threads can be
  // compared sample by sample. The seven floats are four colour values, the summed coverages of
  // both calls, du and dv. The points run from -0.15 to 1.15 in u and from -0.1 to 1.1 in v, and
  // the sizes from 1 down to 1 / 256, so wrapping and many levels take part.
  const auto sample = [](const zantoCoreImage& image, int thread, int i, float* out) {
    const double u = std::fmod(0.013 * i + 0.37 * thread, 1.3) - 0.15;
    const double v = std::fmod(0.029 * i + 0.11 * thread, 1.2) - 0.1;
    const double size = std::ldexp(1.0, -(i % 9));
    const ChannelGroup* rgba = image.GetSource()->GetLayers(false)[0][0].get();
    float alpha = 0;
    const float coverage = image.EvaluateSpot(UVPoint(u, v), size, size * 0.5, 1.0, rgba, out, alpha,
                                              static_cast<CI_Tile>(i % 5), CI_Mirror);
    float du = 0, dv = 0;
    out[4] = coverage + image.EvaluateSimpleGradient(UVPoint(u, v), size, 0.5, rgba, du, dv, CI_Edge, CI_Repeat);
    out[5] = du;
    out[6] = dv;
  };
  std::vector<float> expected(static_cast<std::size_t>(kThreads) * kSamples * 7);
  {
    // The single-threaded results are complete, and this image is gone, before the threads start
    // on an image object of their own.
    zantoCoreImage reference(path.c_str());
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kSamples; ++i) sample(reference, t, i, &expected[(static_cast<std::size_t>(t) * kSamples + i) * 7]);
  }
  zantoCoreImage image(path.c_str());
  // The threads only count mismatches; the one assertion runs on the main thread after the joins.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The thread number is captured by value because the loop changes t while threads are
      // running. The rest is captured by reference, which holds because each thread is joined
      // before those objects go out of scope.
      float out[7];
      for (int i = 0; i < kSamples; ++i) {
        sample(image, t, i, out);
        if (std::memcmp(out, &expected[(static_cast<std::size_t>(t) * kSamples + i) * 7], sizeof out) != 0)
          wrong.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

// Whether a filter's texels lie in one tile or across several must not change a bit of
// the result: the same picture cut into tiles of 8 and of 64.
TEST(SamplerTiles, TileBoundariesDoNotChangeResults) {
  // Multiples of 1/16 from 0 to 1 are exact in half precision, so storing the picture adds no
  // rounding of its own.
  const auto value = [](int c, int level, int x, int y) {
    return static_cast<float>((x * 5 + y * 11 + c * 3 + level) % 17) / 16.0f;
  };
  const std::vector<std::pair<std::string, Pixel::Type>> channels = {
      {"R", Pixel::Half}, {"G", Pixel::Half}, {"B", Pixel::Half}, {"A", Pixel::Half}};
  // In the second image even the finest level, 64 x 48, fits in one tile, so its filters cross no
  // seam, while tiles of 8 put seams through the larger levels.
  MemoryImage small(64, 48, 8, 7, channels, value);
  MemoryImage whole(64, 48, 64, 7, channels, value);
  const ChannelGroup* a = small.source->GetLayers(false)[0][0].get();
  const ChannelGroup* b = whole.source->GetLayers(false)[0][0].get();
  for (int i = 0; i < 2000; ++i) {
    const UVPoint p(std::fmod(i * 0.0137, 1.4) - 0.2, std::fmod(i * 0.0291, 1.3) - 0.15);
    const double size = std::ldexp(1.0, -(i % 8));
    const CI_Tile wrap = static_cast<CI_Tile>(i % 4);
    // Both sets of outputs start at zero, so a sample that is refused and writes nothing still
    // compares equal.
    float ca[4] = {}, cb[4] = {}, aa = 0, ab = 0;
    const float ka = small.image.EvaluateSpot(p, size, size, 0.5, a, ca, aa, wrap, CI_Mirror);
    const float kb = whole.image.EvaluateSpot(p, size, size, 0.5, b, cb, ab, wrap, CI_Mirror);
    ASSERT_EQ(ka, kb) << i;
    ASSERT_EQ(std::memcmp(ca, cb, sizeof ca), 0) << i;
    ASSERT_EQ(aa, ab) << i;
    float dua = 0, dva = 0, dub = 0, dvb = 0;
    ASSERT_EQ(small.image.EvaluateSimpleGradient(p, size, 1.0, a, dua, dva, wrap, CI_Edge),
              whole.image.EvaluateSimpleGradient(p, size, 1.0, b, dub, dvb, wrap, CI_Edge));
    ASSERT_EQ(dua, dub);
    ASSERT_EQ(dva, dvb);
  }
}

}  // namespace

namespace {

struct FarCase {
  double t;
  int n;
  CI_Tile mode;
  double expected;
};

TEST(Wrap, FarPositionsMoveByWholePeriods) {
  const double far = kFarTexelPosition;
  const FarCase cases[] = {
      // Below 2^23 nothing moves, in any mode.
      {far - 0.75, 64, CI_Repeat, far - 0.75},      {-(far - 0.5), 64, CI_Mirror, -(far - 0.5)},
      {12.25, 64, CI_Repeat, 12.25},                {-3.5, 5, CI_Mirror, -3.5},
      // Repeat: the period is the level size; mirror: twice (size - 1).
      {far + 0.25, 64, CI_Repeat, 0.25},            {far + 63.5, 64, CI_Repeat, 63.5},
      {-far - 0.25, 64, CI_Repeat, 63.75},          {3.0 * far + 10.5, 48, CI_Repeat, std::fmod(3.0 * far + 10.5, 48.0)},
      {far + 0.25, 64, CI_Mirror, std::fmod(far + 0.25, 126.0)},
      {-far - 3.0, 5, CI_Mirror, 5.0},
      {far + 0.5, 1, CI_Edge, 0.5},                 // one texel: every position reads it
      // Edge and reset keep the position; 2^30 and beyond read nothing anyway.
      {far + 0.25, 64, CI_Edge, far + 0.25},        {far + 0.25, 64, CI_Reset, far + 0.25},
      {1073741824.5, 64, CI_Repeat, 1073741824.5},  {kNaN, 64, CI_Repeat, kNaN},
  };
  for (const FarCase& c : cases) {
    const double got = WrapFarTexelPosition(c.t, c.n, c.mode);
    // NaN compares unequal to itself, so it needs its own check.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(got, c.expected) << "t " << c.t << " n " << c.n << " mode " << c.mode;
  }
}

// Far out along a repeated or mirrored axis the filters read what they read a whole number
// of periods nearer, bit for bit, with weights in [0, 1] (before, the float fraction
// broke down there: weights of -1 and 2).
TEST(Wrap, FarOutFiltersReadAsNearBy) {
  // The values are whole numbers from 0 to 9. Weights outside [0, 1] could push a result past that
  // range, which the range check in the loop looks for.
  const auto value = [](int, int level, int x, int y) { return static_cast<float>((x * 7 + y * 3 + level) % 10); };
  MemoryImage m(64, 32, 16, 7, {{"Y", Pixel::Float}}, value);
  const ChannelGroup* y = m.source->GetLayers(false)[0][0].get();
  const TileSet& finest = *m.image.GetLevel(0);  // 64 x 32, bicubic
  const TileSet& second = *m.image.GetLevel(1);  // 32 x 16, bilinear
  int compared = 0;
  for (CI_Tile mode : {CI_Repeat, CI_Mirror})
    for (double periods : {131073.0, 262145.0 * 3.0, 8388609.0, -131073.0, -4194305.0})
      for (double fraction : {0.25, 0.703125, 13.5, 30.9375}) {  // exact at 2^29 too
        for (const TileSet* level : {&finest, &second}) {
          const int w = level->GetLevelWidth(), h = level->GetLevelHeight();
          const double pu = mode == CI_Repeat ? w : 2.0 * (w - 1), pv = mode == CI_Repeat ? h : 2.0 * (h - 1);
          // Rounds the distance down to whole periods of this axis. For repeat on 64 texels,
          // 131073 * 64 is 2^23 + 64 and is kept; for mirror the period is 126, the result 8388576
          // falls short of that limit, and the combination is skipped.
          const double farU = std::floor(periods * 64.0 / pu) * pu, farV = std::floor(periods * 64.0 / pv) * pv;
          if (std::fabs(farU) >= kMaxWrappedTexelPosition - 64 || std::fabs(farV) >= kMaxWrappedTexelPosition - 64 ||
              std::fabs(farU) < kFarTexelPosition + 64 || std::fabs(farV) < kFarTexelPosition + 64)
            continue;
          // Whole periods along one axis at a time (below 2^23 the other would keep its
          // coarse float fraction).
          const UVPoint nearPoint(fraction, fraction / 2);
          for (const UVPoint& farPoint : {UVPoint(farU + fraction, fraction / 2), UVPoint(fraction, farV + fraction / 2)}) {
            // Different start values make the comparison fail if neither read writes its output.
            float a = -1, b = -2;
            const float ka = level == &finest ? level->getBiCubicLocalTexel(farPoint, y, &a, mode, mode)
                                              : level->getBiLerpLocalTexel(farPoint, y, &a, mode, mode);
            const float kb = level == &finest ? level->getBiCubicLocalTexel(nearPoint, y, &b, mode, mode)
                                              : level->getBiLerpLocalTexel(nearPoint, y, &b, mode, mode);
            EXPECT_EQ(ka, kb) << "u " << farPoint.u << " v " << farPoint.v;
            EXPECT_EQ(a, b) << "u " << farPoint.u << " v " << farPoint.v << " mode " << mode;
            EXPECT_TRUE(a >= 0.0f && a <= 9.0f) << a;
            ++compared;
          }
        }
      }
  // Guards against the skip above discarding nearly everything and leaving the test to pass
  // without comparing much.
  EXPECT_GT(compared, 40);
  // Through the image: a texture coordinate 2^20 images to the right reads as u itself.
  float near[4], far[4], alpha = 0;
  // Adding 2^20 rounds u by at most 2^-33, or 2^-28 texel on this level. That is far below the
  // spacing of floats near position 9.1, so equal results can be expected.
  const double u = 0.3, v = 0.55, size = 2.0 / 64;  // level 1 exactly
  EXPECT_EQ(m.image.EvaluateSpot(UVPoint(u, v), size, size, 0.0, y, near, alpha, CI_Repeat, CI_Repeat), 1.0f);
  EXPECT_EQ(m.image.EvaluateSpot(UVPoint(u + 1048576.0, v), size, size, 0.0, y, far, alpha, CI_Repeat, CI_Repeat),
            1.0f);
  EXPECT_EQ(far[0], near[0]);
}

// An OpenEXR UINT channel (an object id, a mask) samples as the values the file holds,
// 2^31 and above included.
TEST(SamplerValues, UnsignedIntegerChannelsReadAsTheirValues) {
  testimg::TempDir dir;
  testimg::ExrLayout layout;
  layout.width = layout.height = 32;
  layout.tileWidth = layout.tileHeight = 16;
  layout.channels = {{"id", Imf::UINT}};
  // The large id lies above 2^31 and is exact as a float, being a multiple of 256. Read as a
  // signed integer it would come out as -294967296. The other texels encode their position: (3, 9)
  // holds 9000 + 3 + 7 = 9010.
  const auto id = [](int, int level, int x, int y) {
    return static_cast<float>(level == 1 && x == 5 && y == 6 ? 4000000000.0 : 1000.0 * y + x + 7.0);
  };
  const std::string path = dir / "ids.exr";
  testimg::writeTiled(path, layout, id);
  zantoCoreImage image(path.c_str());
  ASSERT_NE(image.GetSource(), nullptr);
  const ChannelGroup* group = image.GetSource()->GetLayers(false)[0][0].get();
  ASSERT_EQ(group->GetName(), "id");
  float colour[4] = {}, alpha = 0;
  const double level1 = 2.0 / 32;  // one level-1 texel: read bilinearly, at a centre exactly that texel
  EXPECT_EQ(image.EvaluateSpot(centre(5, 6, 16, 16), level1, level1, 0.0, group, colour, alpha, CI_Reset, CI_Reset),
            1.0f);
  EXPECT_EQ(colour[0], 4000000000.0f);
  EXPECT_EQ(image.EvaluateSpot(centre(3, 9, 16, 16), level1, level1, 0.0, group, colour, alpha, CI_Reset, CI_Reset),
            1.0f);
  EXPECT_EQ(colour[0], 9010.0f);
  EXPECT_EQ(alpha, 9010.0f);
  float texel = 0;
  // Reads one texel of the finest level without any filter, in the last column and in a tile other
  // than the first: 30000 + 31 + 7 = 30038.
  image.GetLevel(0)->getTexel(&texel, 31, 30, group, 1);
  EXPECT_EQ(texel, 30038.0f);
}

}  // namespace
