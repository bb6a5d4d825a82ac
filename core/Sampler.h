// The sampler's fixed arithmetic: level choice and blend weight from a spot size and the
// uniform cubic B-spline kernel of the finest level's filter. The filters' sums over a
// block of four channels of halves are in HalfKernels.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "core/HalfKernels.h"
#include "core/UVPoint.h"

// The levels a spot reads: lo, and hi with weight w when the spot falls between two.
struct LevelChoice {
  int lo = 0;
  int hi = 0;
  double w = 0.0;  // weight of level hi
};

// Spot size s (texture units; at or below 1e-14, or NaN, taken as 1e-14), L levels,
// blending width B: lod = log2(s) + L - 1; below 0 level 0; else d = min(lod, L - 1),
// lo = floor(d), hi = lo + 1 when d has a fraction; w = clamp(((B - 1) + d - lo) / B,
// 0, 1), 0 when B = 0 or hi = lo.
inline LevelChoice ChooseLevels(double spot, int levelCount, double blend) {
  if (!(spot > 1e-14)) spot = 1e-14;
  const double lod = std::log(spot) / std::numbers::ln2 + static_cast<double>(levelCount - 1);
  LevelChoice choice;
  if (lod < 0.0) return choice;
  const double d = std::min(lod, static_cast<double>(levelCount - 1));
  choice.lo = static_cast<int>(d);  // floor: d is not negative
  const double lo = choice.lo;
  choice.hi = d > lo ? choice.lo + 1 : choice.lo;
  if (choice.hi != choice.lo && blend != 0.0) {  // one level: no weight to find
    const double w = ((blend - 1.0) + d - lo) / blend;
    choice.w = w > 1.0 ? 1.0 : (w > 0.0 ? w : 0.0);  // NaN gives 0
  }
  return choice;
}

// Texel positions whose integer coordinates (and those of the filters' neighbours) fit
// an int: |u| and |v| below 2^30; false for NaN.
inline constexpr double kMaxTexelPosition = 1073741824.0;
inline bool UsableTexelPosition(const UVPoint& p) {
  return std::fabs(p.u) < kMaxTexelPosition && std::fabs(p.v) < kMaxTexelPosition;
}

// floor(x) as an int, for |x| below 2^31 - 1 (std::floor is a library call on the
// baseline instruction set).
inline int FloorToInt(double x) {
  const int t = static_cast<int>(x);
  return t - (x < static_cast<double>(t) ? 1 : 0);
}

// Uniform cubic B-spline for d = |t|: (3d^3 - 6d^2 + 4) / 6 below 1, (-d^3 + 6d^2 -
// 12d + 8) / 6 up to 2, 0 beyond; the division is a multiplication by the double
// nearest 1/6.
inline double CubicBSpline(double t) {
  constexpr double kSixth = 1.0 / 6.0;
  const double d = std::fabs(t);
  if (d < 1.0) return (3.0 * d * d * d - 6.0 * d * d + 4.0) * kSixth;
  if (d <= 2.0) return (-d * d * d + 6.0 * d * d - 12.0 * d + 8.0) * kSixth;
  return 0.0;
}
