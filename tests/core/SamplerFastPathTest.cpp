// The sampler's shortcuts against the plain rule: the in-tile reads of both filters and
// the four-channel half kernels must give exactly the bits of the texel-by-texel reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestImages.h"
#include "core/DynamicTile.h"
#include "core/Sampler.h"
#include "core/zantoCoreImage.h"

namespace {

using testimg::MemoryImage;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The bilinear read as the rule reads it: four texels through the level's getTexel.
float plainBilinear(const TileSet& level, UVPoint p, const ChannelGroup* group, float* out, CI_Tile wrapU,
                    CI_Tile wrapV) {
  const int k = std::min(group->GetNumChannels(), kMaxGroupValues);
  std::fill(out, out + k, 0.0f);
  if (!(std::fabs(p.u) < kMaxTexelPosition && std::fabs(p.v) < kMaxTexelPosition)) return 0.0f;
  const int x0 = static_cast<int>(std::floor(p.u)), y0 = static_cast<int>(std::floor(p.v));
  int xs[2] = {x0, x0 + 1}, ys[2] = {y0, y0 + 1};
  bool vx[2], vy[2];
  for (int i = 0; i < 2; ++i) {
    vx[i] = WrapTexel(xs[i], level.GetLevelWidth(), wrapU);
    vy[i] = WrapTexel(ys[i], level.GetLevelHeight(), wrapV);
  }
  float t[2][2][kMaxGroupValues] = {};  // [row][column]
  bool any = false;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i)
      if (vx[i] && vy[j]) {
        level.getTexel(t[j][i], xs[i], ys[j], group, k);
        any = true;
      }
  if (!any) return 0.0f;
  const float fx = static_cast<float>(p.u) - static_cast<float>(x0);
  const float fy = static_cast<float>(p.v) - static_cast<float>(y0);
  const float w00 = (1.0f - fy) * (1.0f - fx) * (vx[0] && vy[0] ? 1.0f : 0.0f);
  const float w10 = (1.0f - fy) * fx * (vx[1] && vy[0] ? 1.0f : 0.0f);
  const float w01 = (1.0f - fx) * fy * (vx[0] && vy[1] ? 1.0f : 0.0f);
  const float w11 = fy * fx * (vx[1] && vy[1] ? 1.0f : 0.0f);
  for (int c = 0; c < k; ++c) out[c] = w10 * t[0][1][c] + w00 * t[0][0][c] + w01 * t[1][0][c] + w11 * t[1][1][c];
  return w10 + w00 + w01 + w11;
}

// The bicubic read as the rule reads it: sixteen texels through getTexel, summed row by
// row in double.
float plainBicubic(const TileSet& level, UVPoint p, const ChannelGroup* group, float* out, CI_Tile wrapU,
                   CI_Tile wrapV) {
  const int k = std::min(group->GetNumChannels(), kMaxGroupValues);
  std::fill(out, out + k, 0.0f);
  if (!(std::fabs(p.u) < kMaxTexelPosition && std::fabs(p.v) < kMaxTexelPosition)) return 0.0f;
  const int x1 = static_cast<int>(std::floor(p.u)), y1 = static_cast<int>(std::floor(p.v));
  int xs[4], ys[4];
  bool vx[4], vy[4];
  for (int i = 0; i < 4; ++i) {
    xs[i] = x1 - 1 + i;
    ys[i] = y1 - 1 + i;
    vx[i] = WrapTexel(xs[i], level.GetLevelWidth(), wrapU);
    vy[i] = WrapTexel(ys[i], level.GetLevelHeight(), wrapV);
  }
  const double fx = p.u - x1, fy = p.v - y1;
  const double wx[4] = {CubicBSpline(fx + 1.0), CubicBSpline(fx), CubicBSpline(1.0 - fx),
                        CubicBSpline((1.0 - fx) + 1.0)};
  const double wy[4] = {CubicBSpline(fy + 1.0), CubicBSpline(fy), CubicBSpline(1.0 - fy),
                        CubicBSpline((1.0 - fy) + 1.0)};
  double sums[kMaxGroupValues] = {}, coverage = 0.0;
  bool any = false;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double w = wx[i] * wy[j];
      coverage += w;
      float t[kMaxGroupValues] = {};
      if (vx[i] && vy[j]) {
        level.getTexel(t, xs[i], ys[j], group, k);
        any = true;
      }
      for (int c = 0; c < k; ++c) sums[c] += w * static_cast<double>(t[c]);
    }
  if (!any) return 0.0f;
  for (int c = 0; c < k; ++c) out[c] = static_cast<float>(sums[c]);
  return static_cast<float>(coverage);
}

float spread(int c, int level, int x, int y) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u) ^ static_cast<unsigned>(y * 40503u + c * 977u + level);
  return static_cast<float>(static_cast<int>(h % 4001u) - 2000) / 373.0f;
}

// Compares both filters' reads with the texel-by-texel rule on every level of the image,
// for every group of its first group layer and every wrap mode, at random texel positions
// (every third one on a column seam, every fifth on a row seam of tiles of that size);
// returns how many points lay well inside a level.
int expectFastReadsMatchTheRule(const zantoCoreImage& image, int tileWidth, int tileHeight, int points,
                                std::uint64_t& state) {
  const CI_Tile wraps[] = {CI_Reset, CI_Repeat, CI_Mirror, CI_Edge, CI_Reset4, static_cast<CI_Tile>(7)};
  const auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  const Layer& groups = image.GetSource()->GetLayers(false)[0];
  int fast = 0;
  for (int l = 0; l < image.GetNumLevels(); ++l) {
    const TileSet& level = *image.GetLevel(l);
    for (int i = 0; i < points; ++i) {
      const ChannelGroup* group = groups[static_cast<std::size_t>(i) % groups.size()].get();
      UVPoint p(uniform() * (level.GetLevelWidth() + 6) - 3, uniform() * (level.GetLevelHeight() + 6) - 3);
      if (i % 3 == 0) p.u = std::floor(p.u / tileWidth) * tileWidth - 0.5 + (i % 2);
      if (i % 5 == 0) p.v = std::floor(p.v / tileHeight) * tileHeight - 0.5 + (i % 2);
      const CI_Tile wrapU = wraps[i % 6], wrapV = wraps[(i / 6) % 6];
      SCOPED_TRACE(testing::Message() << image.GetSource()->GetFileName() << " tile " << tileWidth << "x"
                                      << tileHeight << " level " << l << " group " << group->GetName() << " at "
                                      << p.u << ", " << p.v << " wrap " << wrapU << ", " << wrapV);
      const int k = std::min(group->GetNumChannels(), kMaxGroupValues);
      float got[kMaxGroupValues], want[kMaxGroupValues];
      EXPECT_TRUE(sameBits(level.getBiLerpLocalTexel(p, group, got, wrapU, wrapV),
                           plainBilinear(level, p, group, want, wrapU, wrapV)));
      EXPECT_EQ(std::memcmp(got, want, sizeof(float) * static_cast<std::size_t>(k)), 0);
      EXPECT_TRUE(sameBits(level.getBiCubicLocalTexel(p, group, got, wrapU, wrapV),
                           plainBicubic(level, p, group, want, wrapU, wrapV)));
      EXPECT_EQ(std::memcmp(got, want, sizeof(float) * static_cast<std::size_t>(k)), 0);
      if (testing::Test::HasFailure()) return fast;
      fast += p.u >= 1 && p.v >= 1 && p.u < level.GetLevelWidth() - 3 && p.v < level.GetLevelHeight() - 3;
    }
  }
  return fast;
}

using Channels = std::vector<std::pair<std::string, Pixel::Type>>;
const Channels kHalves = {{"R", Pixel::Half}, {"G", Pixel::Half}, {"B", Pixel::Half}, {"A", Pixel::Half}};
const Channels kMixed = {{"R", Pixel::Half}, {"G", Pixel::Float}, {"B", Pixel::Short}, {"A", Pixel::UChar},
                         {"Z", Pixel::Int}};

// Every level of images with small, odd, non-square and power-of-two tiles, of halves
// and of mixed sample types, levels down to one texel across or down, every group,
// every wrap mode: points inside, on tile seams, at the edges and outside.
TEST(SamplerFastPath, InTileReadsMatchTheTexelByTexelRule) {
  struct Layout {
    int width, height, tileWidth, tileHeight, levels;
    const Channels* channels;
  };
  const Layout layouts[] = {{77, 45, 8, 8, 5, &kHalves},  {64, 64, 16, 16, 7, &kHalves}, {50, 31, 7, 7, 5, &kMixed},
                            {40, 40, 5, 5, 4, &kHalves},  {61, 37, 16, 4, 6, &kHalves},  {45, 70, 6, 12, 7, &kMixed},
                            {40, 3, 8, 2, 6, &kHalves},   {3, 29, 2, 9, 5, &kHalves}};
  std::uint64_t state = 12345;
  int fast = 0;
  for (const Layout& layout : layouts) {
    zantoCoreImage image;
    image.Adopt(std::make_unique<testimg::MemoryProvider>(layout.width, layout.height, layout.tileWidth,
                                                          layout.tileHeight, layout.levels, *layout.channels,
                                                          spread));
    fast += expectFastReadsMatchTheRule(image, layout.tileWidth, layout.tileHeight, 1500, state);
    if (HasFailure()) return;
  }
  EXPECT_GT(fast, 5000);  // most points well inside a level
}

// Tiles whose read reported failure are not cached: both forms read zeros alike.
TEST(SamplerFastPath, UnreadTilesReadAsZerosAlike) {
  testimg::MemoryImage m(64, 48, 16, 6, kHalves, spread);
  m.source->refuseReads(true);
  std::uint64_t state = 99;
  expectFastReadsMatchTheRule(m.image, 16, 16, 300, state);
}

// Real files: rounding up and down, a data window off 0,0, tiles not a power of two and
// not square, half, float and unsigned int channels.
TEST(SamplerFastPath, InTileReadsMatchTheRuleOnRealFiles) {
  testimg::TempDir dir;
  const auto values = [](int c, int level, int x, int y) {
    return static_cast<float>((x * 37 + y * 101 + c * 13 + level * 7) % 997);
  };
  struct FileCase {
    Imf::LevelRoundingMode rounding;
    int width, height, tileWidth, tileHeight;
    std::vector<std::pair<std::string, Imf::PixelType>> channels;
  };
  const FileCase cases[] = {
      {Imf::ROUND_UP, 83, 47, 12, 5, {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}}},
      {Imf::ROUND_DOWN, 83, 47, 16, 8, {{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::HALF}}},
      {Imf::ROUND_UP, 70, 33, 8, 8, {{"R", Imf::FLOAT}, {"G", Imf::UINT}, {"B", Imf::HALF}, {"A", Imf::FLOAT}}},
      {Imf::ROUND_DOWN, 33, 70, 9, 16, {{"Y", Imf::UINT}, {"Z", Imf::FLOAT}}},
  };
  std::uint64_t state = 7;
  int n = 0;
  for (const FileCase& c : cases) {
    const testimg::ExrLayout layout{.width = c.width, .height = c.height, .tileWidth = c.tileWidth,
                                    .tileHeight = c.tileHeight, .rounding = c.rounding, .originX = -5, .originY = 3,
                                    .channels = c.channels};
    const std::string path = dir / ("file" + std::to_string(n++) + ".exr");
    testimg::writeTiled(path, layout, values);
    zantoCoreImage image(path.c_str());
    ASSERT_NE(image.GetSource(), nullptr) << path;
    expectFastReadsMatchTheRule(image, c.tileWidth, c.tileHeight, 800, state);
    if (HasFailure()) return;
  }
}

// Four channels of halves, 2 x 2 and 4 x 4, every half value at every position: the
// portable kernels give the scalar sums, and on x86-64 the SSE and F16C kernels agree
// with them bit for bit (NaN payloads included, against the SSE form).
TEST(SamplerFastPath, HalfKernelsAgreeOnEveryHalf) {
  const bool f16c = CpuHasF16C();
  const auto sameResult = [](float a, float b) { return sameBits(a, b) || (std::isnan(a) && std::isnan(b)); };
  constexpr std::size_t kStride = 5;
  std::vector<half> samples(4 * 4 * kStride);
  const half* planes[4];
  for (int c = 0; c < 4; ++c) planes[c] = samples.data() + static_cast<std::size_t>(c) * 4 * kStride;
  const float linear[][4] = {{0.25f, 0.25f, 0.25f, 0.25f}, {0.0f, 0.75f, 0.0f, 0.25f}, {0.6f, 0.1f, 0.2f, 0.1f}};
  const double cubic[4] = {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0, 0.0};
  double cubicWeights[16];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) cubicWeights[4 * j + i] = cubic[i] * cubic[(j + 1) % 4];
  int mismatches = 0;
  for (std::uint32_t value = 0; value < 0x10000u; value += 1) {
    for (int c = 0; c < 4; ++c)
      for (int j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < 4; ++i)
          samples[(static_cast<std::size_t>(c) * 4 + static_cast<std::size_t>(j)) * kStride + i].setBits(
              static_cast<unsigned short>((value + static_cast<std::uint32_t>(c) * 16411u +
                                           static_cast<std::uint32_t>(j * 4 + static_cast<int>(i)) * 7919u) &
                                          0xFFFFu));
    for (const float* w : linear) {
      float portable[4], scalar[4];
      BilerpHalves4(planes, 0, kStride, w, portable);
      for (int c = 0; c < 4; ++c) {
        const half* p = planes[c];
        scalar[c] = w[1] * static_cast<float>(p[1]) + w[0] * static_cast<float>(p[0]) +
                    w[2] * static_cast<float>(p[kStride]) + w[3] * static_cast<float>(p[kStride + 1]);
        // Which of two NaNs comes out is the compiler's choice in the scalar form.
        mismatches += !sameBits(portable[c], scalar[c]) && !(std::isnan(portable[c]) && std::isnan(scalar[c]));
      }
#if defined(__x86_64__)
      float sse[4];
      BilerpHalves4SSE(planes, 0, kStride, w, sse);
      for (int c = 0; c < 4; ++c) mismatches += !sameResult(sse[c], portable[c]);
      if (f16c) {
        float fast[4];
        BilerpHalves4F16C(planes, 0, kStride, w, fast);
        mismatches += std::memcmp(fast, sse, sizeof fast) != 0;
      }
#endif
    }
    float portable[4];
    BicubicHalves4(planes, 0, kStride, cubicWeights, portable);
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < 4; ++i)
          sum += cubicWeights[4 * j + static_cast<int>(i)] *
                 static_cast<double>(static_cast<float>(planes[c][static_cast<std::size_t>(j) * kStride + i]));
      const float scalar = static_cast<float>(sum);
      mismatches += !sameBits(portable[c], scalar) && !(std::isnan(portable[c]) && std::isnan(scalar));
    }
#if defined(__x86_64__)
    float sse[4];
    BicubicHalves4SSE(planes, 0, kStride, cubicWeights, sse);
    for (int c = 0; c < 4; ++c) mismatches += !sameResult(sse[c], portable[c]);
    if (f16c) {
      float fast[4];
      BicubicHalves4F16C(planes, 0, kStride, cubicWeights, fast);
      mismatches += std::memcmp(fast, sse, sizeof fast) != 0;
    }
#endif
  }
  EXPECT_EQ(mismatches, 0);
  if (!f16c) GTEST_SKIP() << "no F16C on this processor: only the portable kernels were compared";
}

TEST(SamplerFastPath, TilePlanesReachTheSamples) {
  ChannelList list;
  NamedImageChannel h("H", Pixel::Half, 1, 1), f("F", Pixel::Float, 1, 1), none("N", Pixel::None, 1, 1);
  list = {&h, &f, &none};
  DynamicTile tile(8, 4);
  tile.CopyChannelSetup(list);
  EXPECT_EQ(tile.StoreAt(0), nullptr);  // not indexed yet
  tile.IndexPlanes();
  EXPECT_EQ(tile.PlaneAt(0).halves, tile.channelAt(0)->GetStore()->storage(0, 0));
  EXPECT_EQ(tile.StoreAt(1), tile.channelAt(1)->GetStore());
  EXPECT_EQ(tile.PlaneAt(1).halves, nullptr);  // floats are read through the store
  EXPECT_EQ(tile.StoreAt(2), nullptr);
  EXPECT_EQ(tile.StoreAt(3), nullptr);
  EXPECT_EQ(tile.StoreAt(-1), nullptr);
}

}  // namespace
