// The sampler's fixed arithmetic: level choice and blend weight from a spot size, the
// uniform cubic B-spline kernel of the finest level's filter, and both filters' sums over
// a block of four channels of halves.
#pragma once
#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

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

// The bilinear sum of four channels of halves over a 2 x 2 block: with p = planes[c] +
// offset, out[c] = w[1] p[1] + w[0] p[0] + w[2] p[stride] + w[3] p[stride + 1] in single
// precision, in that order; w holds the weights of (x, y), (x + 1, y), (x, y + 1) and
// (x + 1, y + 1). BilerpHalves4 converts through Imath; the F16C form gives the same
// bits and may run only where CpuHasF16C() holds.
void BilerpHalves4(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);
void BilerpHalves4F16C(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);

// The bicubic sums of four channels of halves over a 4 x 4 block: with p = planes[c] +
// offset, out[c] = (float) of the double sum, from 0, over rows j then columns i of
// w[4 j + i] x p[j stride + i]. The two forms as for BilerpHalves4.
void BicubicHalves4(const half* const* planes, std::size_t offset, std::size_t stride, const double* w, float* out);
void BicubicHalves4F16C(const half* const* planes, std::size_t offset, std::size_t stride, const double* w,
                        float* out);

// Whether the processor and the system run F16C instructions.
bool CpuHasF16C();

// The forms of the half kernels this processor runs, chosen on first use (so that no
// order of static initialisation can see them unset).
struct HalfKernels {
  void (*bilerp)(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);
  void (*bicubic)(const half* const* planes, std::size_t offset, std::size_t stride, const double* w, float* out);
};
inline const HalfKernels& FastHalfKernels() {
  static const HalfKernels kernels = CpuHasF16C() ? HalfKernels{BilerpHalves4F16C, BicubicHalves4F16C}
                                                  : HalfKernels{BilerpHalves4, BicubicHalves4};
  return kernels;
}
