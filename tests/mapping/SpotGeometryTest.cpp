/*
 * Checks the numbers a SpotGeometry produces: how tweak wraps, multiplies and rescales a UV
 * coordinate, and how the spot extents and bump vectors come out. Two tables feed loops that build
 * a fresh spot for each row, because tweak and makeNormal write their results back into the object
 * they are called on. The row's text goes into a scoped trace, so a failure names its case.
 */
#include "mapping/SpotGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct WrapCase {
  const char* what;
  double c, tiles, offset;
  CI_Tile mode;
  bool ok;
  double out, scale;  // the coordinate and the scale (from 1) afterwards, when ok
};

const WrapCase kWrapCases[] = {
    {"1.25 repeats to 0.25", 1.25, 1, 0, CI_Repeat, true, 0.25, 1},
    {"1.0 stays 1.0", 1.0, 1, 0, CI_Repeat, true, 1.0, 1},
    {"2.0 lands on 1.0, not 0", 2.0, 1, 0, CI_Repeat, true, 1.0, 1},
    {"-0.25 gives 0.75", -0.25, 1, 0, CI_Repeat, true, 0.75, 1},
    {"-1.0 gives 0.0", -1.0, 1, 0, CI_Repeat, true, 0.0, 1},
    {"tiles 2 double u and halve the scale", 0.75, 2, 0, CI_Repeat, true, 1.5, 0.5},
    {"offset 0.25 and tiles 3", 0.5, 3, 0.25, CI_Repeat, true, 0.75, 1.0 / 3},
    {"tiles -2: u times -2, scale over 2", 0.5, -2, 0, CI_Repeat, true, -1.0, 0.5},
    {"mirror wraps alike", 1.25, 1, 0, CI_Mirror, true, 0.25, 1},
    {"edge wraps alike", -0.25, 1, 0, CI_Edge, true, 0.75, 1},
    {"wrap (4) wraps alike", 1.25, 1, 0, CI_Reset4, true, 0.25, 1},
    {"reset refuses 1.5", 1.5, 1, 0, CI_Reset, false, 0, 0},
    {"reset refuses -0.1", -0.1, 1, 0, CI_Reset, false, 0, 0},
    {"reset passes 1.0", 1.0, 1, 0, CI_Reset, true, 1.0, 1},
    {"reset passes 0.0", 0.0, 1, 0, CI_Reset, true, 0.0, 1},
    {"reset after the offset", 0.2, 1, 0.25, CI_Reset, false, 0, 0},
    {"infinity fails", kInf, 1, 0, CI_Repeat, false, 0, 0},
    {"NaN fails", kNaN, 1, 0, CI_Repeat, false, 0, 0},
    {"an infinite offset fails", 0.5, 1, -kInf, CI_Repeat, false, 0, 0},
};

TEST(SpotGeometry, TheWrapStepOnEachAxis) {
  for (const WrapCase& c : kWrapCases) {
    SCOPED_TRACE(c.what);
    // u alone (v passes untouched), then v alone (u passes).
    SpotGeometry s(1.0);
    s.uv = UVPoint(c.c, 0.5);
    EXPECT_EQ(s.tweak(c.tiles, 1, c.offset, 0, c.mode, CI_Repeat), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(s.uv.u, c.out);
      EXPECT_DOUBLE_EQ(s.UScale, c.scale);
      EXPECT_EQ(s.uv.v, 0.5);
    }
    SpotGeometry t(1.0);
    t.uv = UVPoint(0.5, c.c);
    EXPECT_EQ(t.tweak(1, c.tiles, 0, c.offset, CI_Repeat, c.mode), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(t.uv.v, c.out);
      EXPECT_DOUBLE_EQ(t.VScale, c.scale);
    }
  }
}

TEST(SpotGeometry, VIsReachedOnlyWhenUPassed) {
  SpotGeometry s(1.0);
  s.uv = UVPoint(1.5, 2.5);
  EXPECT_FALSE(s.tweak(2, 2, 0, 0, CI_Reset, CI_Repeat));
  EXPECT_EQ(s.uv.v, 2.5);
  SpotGeometry t(1.0);
  // Wrapping takes u from 1.5 to 0.5 and 2 tiles make it 1.0, so a false result from tweak can
  // leave uv half changed.
  t.uv = UVPoint(1.5, 2.5);
  EXPECT_FALSE(t.tweak(2, 2, 0, 0, CI_Repeat, CI_Reset));
  EXPECT_EQ(t.uv.u, 1.0) << "u was wrapped and multiplied before v failed";
}

TEST(SpotGeometry, Extents) {
  SpotGeometry s(-0.5);
  s.UScale = 4;
  s.VScale = -2;
  // Both extents are magnitudes: |-0.5 * 4| = 2.0 and |-0.5 * -2| = 1.0.
  EXPECT_EQ(s.getdU(), 2.0);
  EXPECT_EQ(s.getdV(), 1.0);
  EXPECT_EQ(s.getSimpleSpot(), -1.0) << "the spot size keeps its sign";
}

struct NormalCase {
  const char* what;
  double du, dv, strength;
  hkit::Vector3<double> result, uTangent, vTangent;
};

TEST(SpotGeometry, BumpVectors) {
  const hkit::Vector3<double> U{1, 0, 0}, V{0, -1, 0};
  // The result is 2 * strength * (du * U + dv * V), so 0.2 along U gives 0.4 at strength 1 and 0.2
  // at strength 0.5. The stored tangents are scaled by their gradient alone, whatever the
  // strength, unless both gradients count as 0.
  const NormalCase cases[] = {
      {"both gradients", 0.2, 0.3, 1, {0.4, -0.6, 0}, {0.2, 0, 0}, {0, -0.3, 0}},
      {"strength scales", 0.2, 0.3, 0.5, {0.2, -0.3, 0}, {0.2, 0, 0}, {0, -0.3, 0}},
      // A picture flat along u still bumps along v.
      {"flat along u", 0, 0.3, 1, {0, -0.6, 0}, {0, 0, 0}, {0, -0.3, 0}},
      {"flat along v", 0.5, 0, 1, {1.0, 0, 0}, {0.5, 0, 0}, {0, 0, 0}},
      {"NaN counts as 0", kNaN, 0.3, 1, {0, -0.6, 0}, {0, 0, 0}, {0, -0.3, 0}},
      {"flat: zero and the spot untouched", 0, 0, 1, {0, 0, 0}, U, V},
      {"NaN and 0", kNaN, 0, 1, {0, 0, 0}, U, V},
  };
  for (const NormalCase& c : cases) {
    SCOPED_TRACE(c.what);
    SpotGeometry s(1.0);
    s.UTangent = U;
    s.VTangent = V;
    const hkit::Vector3<double> n = s.makeNormal(c.du, c.dv, c.strength);
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(n[k], c.result[k]);
      EXPECT_DOUBLE_EQ(s.UTangent[k], c.uTangent[k]);
      EXPECT_DOUBLE_EQ(s.VTangent[k], c.vTangent[k]);
    }
  }
}

TEST(SpotGeometry, TangentNormals) {
  SpotGeometry s(1.0);
  s.UTangent = {1, 0, 0};
  s.VTangent = {0, 1, 0};
  EXPECT_EQ(s.getTangentNormal({0, 0, 1}, {0, 0, 1}), (hkit::Vector3<double>{0, 0, 1}));
  // The components weight U, V and the normal, and the sum is not normalised: 0.5 * U - 1 * V + 1
  // * {0, 0, 2}.
  EXPECT_EQ(s.getTangentNormal({0, 0, 2}, {0.5, -1, 1}), (hkit::Vector3<double>{0.5, -1, 2}));
}

}  // namespace
