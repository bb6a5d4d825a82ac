// Sampling: wrap, filter, level choice and blend. Everything here is const and
// re-entrant; texel buffers live on the stack.
#include "core/Sampler.h"

#include <cmath>

#include "core/TileSet.h"
#include "core/zantoCoreImage.h"

namespace {

// Caps the count at the size of the stack buffers, so a group with more channels is sampled by its
// first kMaxGroupValues only.
int groupValues(const ChannelGroup* group) { return std::min(group->GetNumChannels(), kMaxGroupValues); }

void zero(float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0.0f;
}

}  // namespace

// Each axis has its own wrap mode and level size, so the two are reduced separately. The bicubic
// filter calls this before its range test.
UVPoint TileSet::farPosition(UVPoint position, CI_Tile wrapU, CI_Tile wrapV) const {
  position.u = WrapFarPosition(position.u, levelWidth_, wrapU);
  position.v = WrapFarPosition(position.v, levelHeight_, wrapV);
  return position;
}

// Blends the four texels around the position and returns the summed weight of the valid ones. The
// result is not divided by that weight, so it fades towards zero where neighbours are invalid.
float TileSet::getBiLerpWrapped(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU,
                                CI_Tile wrapV) const {
  const int k = groupValues(group);
  // Must come before FloorToInt: converting a NaN or a huge double to int is undefined, and x0 + 1
  // needs room as well.
  if (!UsableTexelPosition(position)) {
    zero(out, k);
    return 0.0f;
  }
  int x0 = FloorToInt(position.u), y0 = FloorToInt(position.v);
  // The fractions are taken from the unwrapped x0 and y0, so they have to be found before
  // WrapTexel runs. For u = 2.75, x0 is 2 and fx is 0.75.
  const float fx = static_cast<float>(position.u) - static_cast<float>(x0);
  const float fy = static_cast<float>(position.v) - static_cast<float>(y0);
  // The right and lower neighbours are derived before wrapping, so that each coordinate is wrapped
  // on its own at the level's edge.
  int x1 = x0 + 1, y1 = y0 + 1;
  const bool vx0 = WrapTexel(x0, levelWidth_, wrapU), vx1 = WrapTexel(x1, levelWidth_, wrapU);
  const bool vy0 = WrapTexel(y0, levelHeight_, wrapV), vy1 = WrapTexel(y1, levelHeight_, wrapV);
  const bool v00 = vx0 && vy0, v10 = vx1 && vy0, v01 = vx0 && vy1, v11 = vx1 && vy1;
  if (!v00 && !v10 && !v01 && !v11) {
    zero(out, k);
    return 0.0f;
  }
  float texels[4][kMaxGroupValues] = {};  // (x0, y0), (x1, y0), (x0, y1), (x1, y1)
  const float *t00 = texels[0], *t10 = texels[1], *t01 = texels[2], *t11 = texels[3];
  TileCursor cursor;
  if (v00) getTexel(texels[0], x0, y0, group, k, cursor);
  if (v10) getTexel(texels[1], x1, y0, group, k, cursor);
  if (v01) getTexel(texels[2], x0, y1, group, k, cursor);
  if (v11) getTexel(texels[3], x1, y1, group, k, cursor);
  // For fx = 0.75 and fy = 0.5 the weights are 0.125, 0.375, 0.125 and 0.375, summing to 1. If the
  // x1 column is invalid, only 0.125 + 0.125 = 0.25 is left as coverage.
  const float w00 = (1.0f - fy) * (1.0f - fx) * (v00 ? 1.0f : 0.0f);
  const float w10 = (1.0f - fy) * fx * (v10 ? 1.0f : 0.0f);
  const float w01 = (1.0f - fx) * fy * (v01 ? 1.0f : 0.0f);
  const float w11 = fy * fx * (v11 ? 1.0f : 0.0f);
  for (int i = 0; i < k; ++i) out[i] = w10 * t10[i] + w00 * t00[i] + w01 * t01[i] + w11 * t11[i];
  return w10 + w00 + w01 + w11;
}

// Weighs a 4 x 4 block of texels with the B-spline kernel, first trying to read it from one tile
// and otherwise wrapping and fetching texel by texel. Coverage is the sum of all sixteen weights
// as soon as one texel is valid, unlike the bilinear filter, which counts valid texels only.
float TileSet::getBiCubicLocalTexel(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU,
                                    CI_Tile wrapV) const {
  const int k = groupValues(group);
  position = farPosition(position, wrapU, wrapV);
  if (!UsableTexelPosition(position)) {
    zero(out, k);
    return 0.0f;
  }
  const int x1 = FloorToInt(position.u), y1 = FloorToInt(position.v);
  const double fx = position.u - x1;
  const double fy = position.v - y1;
  // The arguments are the distances from the position to columns x1 - 1 to x1 + 2. At fx = 0.5
  // they are 1.5, 0.5, 0.5 and 1.5, giving about 0.0208, 0.4792, 0.4792 and 0.0208, which sum to
  // 1.
  const double wx[4] = {CubicBSpline(fx + 1.0), CubicBSpline(fx), CubicBSpline(1.0 - fx),
                        CubicBSpline((1.0 - fx) + 1.0)};
  const double wy[4] = {CubicBSpline(fy + 1.0), CubicBSpline(fy), CubicBSpline(1.0 - fy),
                        CubicBSpline((1.0 - fy) + 1.0)};
  double weights[16];  // texel (column i, row j) at 4 j + i
  double coverage = 0.0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      weights[4 * j + i] = wx[i] * wy[j];
      coverage += weights[4 * j + i];
    }
  // Mostly the sixteen lie inside the level, side by side in one tile: all valid.
  if (bicubicInTile(x1 - 1, y1 - 1, weights, group, k, out)) return static_cast<float>(coverage);
  // Validity depends on column and row separately, so eight wraps serve all sixteen texels.
  int columns[4], rows[4];
  bool validColumn[4], validRow[4];
  for (int i = 0; i < 4; ++i) {
    columns[i] = x1 - 1 + i;
    validColumn[i] = WrapTexel(columns[i], levelWidth_, wrapU);
    rows[i] = y1 - 1 + i;
    validRow[i] = WrapTexel(rows[i], levelHeight_, wrapV);
  }
  // Texels that are not fetched stay zero and so add nothing to the sums.
  float texels[4][4][kMaxGroupValues] = {};
  bool any = false;
  TileCursor cursor;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (validColumn[i] && validRow[j]) {
        getTexel(texels[j][i], columns[i], rows[j], group, k, cursor);
        any = true;
      }
  if (!any) {
    zero(out, k);
    return 0.0f;
  }
  // Summed in double and narrowed once at the end, as the single-tile path does for its channels.
  double sums[kMaxGroupValues] = {};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < k; ++c) sums[c] += weights[4 * j + i] * static_cast<double>(texels[j][i][c]);
  for (int c = 0; c < k; ++c) out[c] = static_cast<float>(sums[c]);
  return static_cast<float>(coverage);
}

// Takes the block's first column and row unwrapped. On false, out has not been written and the
// caller must use its own texel-by-texel path; on true, out holds all n values.
bool TileSet::bicubicInTile(int x, int y, const double* weights, const ChannelGroup* group, int n, float* out) const {
  TileBlock b;
  if (!blockInTile(x, y, 4, b)) return false;
  const DynamicTile* tile = b.tile;
  const int localX = b.localX, localY = b.localY;
  const std::size_t stride = b.stride, offset = b.offset;
  const half* planes[4];
  if (n == 4 && fourHalfPlanes(tile, group, planes)) {  // mostly four channels of halves
    FastHalfKernels().bicubic(planes, offset, stride, weights, out);
    return true;
  }
  // A missing tile is read through NoPlane. A plane with neither halves nor a store leaves t at
  // zero, so that channel comes out as 0.
  for (int c = 0; c < n; ++c) {
    const TilePlane& plane = tile ? tile->PlaneAt(group->GetIndex(c)) : DynamicTile::NoPlane();
    float t[16] = {};  // texel (i, j) at 4 j + i
    if (plane.halves) {
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          t[4 * j + i] = plane.halves[offset + static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i)];
    } else if (plane.store) {
      ReadFloatBlock(*plane.store, localX, localY, 4, 4, t, 1);
    }
    double sum = 0.0;
    for (int i = 0; i < 16; ++i) sum += weights[i] * static_cast<double>(t[i]);
    out[c] = static_cast<float>(sum);
  }
  return true;
}

// Samples on both sides of the position, reduces each sample to one number through the group, and
// subtracts. The difference is not divided by the distance between the samples; the coverage
// returned is the mean of the two.
float TileSet::getDeltaTexel(UVPoint& position, UVPoint offset, const ChannelGroup* group, float& out,
                             CI_Tile wrapU, CI_Tile wrapV) const {
  float plus[kMaxGroupValues], minus[kMaxGroupValues];
  const float coveragePlus = getBiLerpLocalTexel(UVPoint(position.u + offset.u, position.v + offset.v), group,
                                                 plus, wrapU, wrapV);
  const float coverageMinus = getBiLerpLocalTexel(UVPoint(position.u - offset.u, position.v - offset.v), group,
                                                  minus, wrapU, wrapV);
  out = group->Integrate(plus) - group->Integrate(minus);
  return (coveragePlus + coverageMinus) * 0.5f;
}

// The samples lie a quarter texel to either side, so du and dv are changes across half a texel of
// this level, not slopes per whole texel.
float TileSet::getGradient(UVPoint& point, const ChannelGroup* group, float& du, float& dv, CI_Tile wrapU,
                           CI_Tile wrapV) const {
  UVPoint position = point.GetTexelCoordinates(levelWidth_, levelHeight_);
  const float coverageU = getDeltaTexel(position, UVPoint(0.25, 0.0), group, du, wrapU, wrapV);
  const float coverageV = getDeltaTexel(position, UVPoint(0.0, 0.25), group, dv, wrapU, wrapV);
  return (coverageV + coverageU) * 0.5f;
}

// Reads the single texel that contains the point, without filtering, so coverage is either 1 or 0.
// A position of 3.9 reads texel 3, and -0.2 floors to -1, which leaves the wrap mode to decide
// what lies there.
float TileSet::getLocalTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU,
                             CI_Tile wrapV) const {
  const int k = groupValues(group);
  const UVPoint position = point.GetTexelCoordinates(levelWidth_, levelHeight_);
  if (UsableTexelPosition(position)) {
    int x = FloorToInt(position.u), y = FloorToInt(position.v);
    if (WrapTexel(x, levelWidth_, wrapU) && WrapTexel(y, levelHeight_, wrapV)) {
      getTexel(out, x, y, group, k);
      return 1.0f;
    }
  }
  zero(out, k);
  return 0.0f;
}

// Guards both evaluators before they index the level tables: there must be a source, a group, at
// least one level, and a stored channel for each value to be read.
inline bool zantoCoreImage::canSample(const Levels& levels, const UVPoint& point, const ChannelGroup* group) {
  if (!levels.source || !group || levels.levelCount < 1) return false;
  const int k = groupValues(group);
  // As unsigned, a negative index becomes larger than any channel count, so one comparison rejects
  // both ends of the range.
  for (int i = 0; i < k; ++i)
    if (static_cast<unsigned>(group->GetIndex(i)) >= static_cast<unsigned>(levels.channelCount)) return false;
  // Level 0 has the largest texel positions.
  const TileSet& finest = *levels.tables[0];
  // The comparisons are false for a NaN, so such a point is refused too.
  return std::fabs(point.u) * finest.GetLevelWidth() < kMaxTexelPosition &&
         std::fabs(point.v) * finest.GetLevelHeight() < kMaxTexelPosition;
}

float zantoCoreImage::EvaluateSpot(UVPoint point, double extentU, double extentV, double blend,
                                   const ChannelGroup* group, float* colour, float& alpha, CI_Tile wrapU,
                                   CI_Tile wrapV) const {
  // One snapshot of the levels for the whole sample: a replace may swap them meanwhile.
  const Levels& levels = current();
  // On refusal colour and alpha keep what the caller put there; only the zero coverage tells that
  // nothing was sampled.
  if (!canSample(levels, point, group)) return 0.0f;
  // The spot is the mean of both extents. Extents 0.0625 and 0.125 give 0.09375; with 5 levels
  // that is log2(0.09375) + 4, about 0.585, so levels 0 and 1 are read. Blend 1 gives level 1 the
  // weight 0.585, blend 0.5 about 0.17.
  const LevelChoice choice = ChooseLevels((extentU + extentV) * 0.5, levels.levelCount, blend);
  float values[kMaxGroupValues] = {};
  float coverage =
      levels.tables[static_cast<std::size_t>(choice.lo)]->getBiLerpTexel(point, group, values, wrapU, wrapV);
  // The second level is read only when it carries weight, which saves a whole filter pass.
  if (choice.hi != choice.lo && choice.w != 0.0) {
    float high[kMaxGroupValues] = {};
    const float coverageHigh =
        levels.tables[static_cast<std::size_t>(choice.hi)]->getBiLerpTexel(point, group, high, wrapU, wrapV);
    const float wf = static_cast<float>(choice.w);
    for (int i = 0; i < groupValues(group); ++i) values[i] = (1.0f - wf) * values[i] + wf * high[i];
    coverage = static_cast<float>(coverageHigh * choice.w + coverage * (1.0 - choice.w));
  }
  // The levels are blended as raw channel values, and the group turns the blend into colour and
  // alpha once.
  group->Integrate(alpha, colour, values);
  return coverage;
}

float zantoCoreImage::EvaluateSimpleGradient(UVPoint point, double spot, double blend, const ChannelGroup* group,
                                             float& du, float& dv, CI_Tile wrapU, CI_Tile wrapV) const {
  const Levels& levels = current();
  // As in EvaluateSpot, a refused sample leaves the outputs, here du and dv, untouched.
  if (!canSample(levels, point, group)) return 0.0f;
  const LevelChoice choice = ChooseLevels(spot, levels.levelCount, blend);
  float duLow = 0.0f, dvLow = 0.0f;
  float coverage =
      levels.tables[static_cast<std::size_t>(choice.lo)]->getGradient(point, group, duLow, dvLow, wrapU, wrapV);
  if (choice.hi != choice.lo && choice.w != 0.0) {
    float duHigh = 0.0f, dvHigh = 0.0f;
    const float coverageHigh =
        levels.tables[static_cast<std::size_t>(choice.hi)]->getGradient(point, group, duHigh, dvHigh, wrapU, wrapV);
    // Gradients and coverage are mixed with the same weight w, so all three describe the same
    // blend of the two levels.
    duLow = static_cast<float>(duLow * (1.0 - choice.w) + duHigh * choice.w);
    dvLow = static_cast<float>(dvLow * (1.0 - choice.w) + dvHigh * choice.w);
    coverage = static_cast<float>(coverageHigh * choice.w + coverage * (1.0 - choice.w));
  }
  du = duLow;
  dv = dvLow;
  return coverage;
}
