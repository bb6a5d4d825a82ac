// Sampling: wrap, filter, level choice and blend. Everything here is const and
// re-entrant; texel buffers live on the stack.
#include "core/Sampler.h"

#include <cmath>

#include "core/TileSet.h"
#include "core/zantoCoreImage.h"

namespace {

// Texel positions beyond this are refused: their integer coordinates (and those of the
// filter's neighbours) must fit an int.
constexpr double kMaxTexelPosition = 1073741824.0;  // 2^30

bool usablePosition(const UVPoint& p) {
  return std::fabs(p.u) < kMaxTexelPosition && std::fabs(p.v) < kMaxTexelPosition;  // false for NaN
}

int groupValues(const ChannelGroup* group) { return std::min(group->GetNumChannels(), kMaxGroupValues); }

void zero(float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0.0f;
}

}  // namespace

float TileSet::getBiLerpTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU,
                              CI_Tile wrapV) const {
  const UVPoint position = point.GetTexelCoordinates(levelWidth_, levelHeight_);
  if (level_ == 0) return getBiCubicLocalTexel(position, group, out, wrapU, wrapV);
  return getBiLerpLocalTexel(position, group, out, wrapU, wrapV);
}

float TileSet::getBiLerpLocalTexel(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU,
                                   CI_Tile wrapV) const {
  const int k = groupValues(group);
  if (!usablePosition(position)) {
    zero(out, k);
    return 0.0f;
  }
  const int floorX = FloorToInt(position.u), floorY = FloorToInt(position.v);
  int x0 = floorX, y0 = floorY;
  int x1 = x0 + 1, y1 = y0 + 1;
  const bool vx0 = WrapTexel(x0, levelWidth_, wrapU), vx1 = WrapTexel(x1, levelWidth_, wrapU);
  const bool vy0 = WrapTexel(y0, levelHeight_, wrapV), vy1 = WrapTexel(y1, levelHeight_, wrapV);
  float texels[4][kMaxGroupValues] = {};  // (x0, y0), (x1, y0), (x0, y1), (x1, y1)
  float *t00 = texels[0], *t10 = texels[1], *t01 = texels[2], *t11 = texels[3];
  const bool v00 = vx0 && vy0, v10 = vx1 && vy0, v01 = vx0 && vy1, v11 = vx1 && vy1;
  // Mostly the four lie side by side in one tile.
  if (!(v00 && v11 && x1 == x0 + 1 && y1 == y0 + 1 && readBlock(x0, y0, 2, 2, group, k, t00))) {
    TileCursor cursor;
    if (v00) getTexel(t00, x0, y0, group, k, cursor);
    if (v10) getTexel(t10, x1, y0, group, k, cursor);
    if (v01) getTexel(t01, x0, y1, group, k, cursor);
    if (v11) getTexel(t11, x1, y1, group, k, cursor);
  }
  if (!v00 && !v10 && !v01 && !v11) {
    zero(out, k);
    return 0.0f;
  }
  const float fx = static_cast<float>(position.u) - static_cast<float>(floorX);
  const float fy = static_cast<float>(position.v) - static_cast<float>(floorY);
  const float w00 = (1.0f - fy) * (1.0f - fx) * (v00 ? 1.0f : 0.0f);
  const float w10 = (1.0f - fy) * fx * (v10 ? 1.0f : 0.0f);
  const float w01 = (1.0f - fx) * fy * (v01 ? 1.0f : 0.0f);
  const float w11 = fy * fx * (v11 ? 1.0f : 0.0f);
  for (int i = 0; i < k; ++i) out[i] = w10 * t10[i] + w00 * t00[i] + w01 * t01[i] + w11 * t11[i];
  return w10 + w00 + w01 + w11;
}

float TileSet::getBiCubicLocalTexel(UVPoint position, const ChannelGroup* group, float* out, CI_Tile wrapU,
                                    CI_Tile wrapV) const {
  const int k = groupValues(group);
  if (!usablePosition(position)) {
    zero(out, k);
    return 0.0f;
  }
  const int x1 = FloorToInt(position.u), y1 = FloorToInt(position.v);
  int columns[4], rows[4];
  bool validColumn[4], validRow[4];
  for (int i = 0; i < 4; ++i) {
    columns[i] = x1 - 1 + i;
    validColumn[i] = WrapTexel(columns[i], levelWidth_, wrapU);
    rows[i] = y1 - 1 + i;
    validRow[i] = WrapTexel(rows[i], levelHeight_, wrapV);
  }
  float texels[4][4][kMaxGroupValues] = {};
  bool any = false;
  const bool allValid = validColumn[0] && validColumn[1] && validColumn[2] && validColumn[3] && validRow[0] &&
                        validRow[1] && validRow[2] && validRow[3];
  // Mostly the sixteen lie side by side in one tile.
  if (allValid && columns[3] == columns[0] + 3 && rows[3] == rows[0] + 3 &&
      readBlock(columns[0], rows[0], 4, 4, group, k, texels[0][0])) {
    any = true;
  } else {
    TileCursor cursor;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        if (validColumn[i] && validRow[j]) {
          getTexel(texels[j][i], columns[i], rows[j], group, k, cursor);
          any = true;
        }
  }
  if (!any) {
    zero(out, k);
    return 0.0f;
  }
  const double fx = position.u - x1;
  const double fy = position.v - y1;
  const double wx[4] = {CubicBSpline(fx + 1.0), CubicBSpline(fx), CubicBSpline(1.0 - fx),
                        CubicBSpline((1.0 - fx) + 1.0)};
  const double wy[4] = {CubicBSpline(fy + 1.0), CubicBSpline(fy), CubicBSpline(1.0 - fy),
                        CubicBSpline((1.0 - fy) + 1.0)};
  double sums[kMaxGroupValues] = {};
  double coverage = 0.0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double w = wx[i] * wy[j];
      coverage += w;
      for (int c = 0; c < k; ++c) sums[c] += w * static_cast<double>(texels[j][i][c]);
    }
  for (int c = 0; c < k; ++c) out[c] = static_cast<float>(sums[c]);
  return static_cast<float>(coverage);
}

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

float TileSet::getGradient(UVPoint& point, const ChannelGroup* group, float& du, float& dv, CI_Tile wrapU,
                           CI_Tile wrapV) const {
  UVPoint position = point.GetTexelCoordinates(levelWidth_, levelHeight_);
  const float coverageU = getDeltaTexel(position, UVPoint(0.25, 0.0), group, du, wrapU, wrapV);
  const float coverageV = getDeltaTexel(position, UVPoint(0.0, 0.25), group, dv, wrapU, wrapV);
  return (coverageV + coverageU) * 0.5f;
}

float TileSet::getLocalTexel(UVPoint& point, const ChannelGroup* group, float* out, CI_Tile wrapU,
                             CI_Tile wrapV) const {
  const int k = groupValues(group);
  const UVPoint position = point.GetTexelCoordinates(levelWidth_, levelHeight_);
  if (usablePosition(position)) {
    int x = FloorToInt(position.u), y = FloorToInt(position.v);
    if (WrapTexel(x, levelWidth_, wrapU) && WrapTexel(y, levelHeight_, wrapV)) {
      getTexel(out, x, y, group, k);
      return 1.0f;
    }
  }
  zero(out, k);
  return 0.0f;
}

bool zantoCoreImage::canSample(const UVPoint& point, const ChannelGroup* group) const {
  if (!source_ || !group || levelCount_ < 1) return false;
  for (int i = 0; i < groupValues(group); ++i) {
    const int index = group->GetIndex(i);
    if (index < 0 || index >= channelCount_) return false;
  }
  // Level 0 has the largest texel positions.
  const TileSet& finest = *levels_[0];
  return std::fabs(point.u) * finest.GetLevelWidth() < kMaxTexelPosition &&
         std::fabs(point.v) * finest.GetLevelHeight() < kMaxTexelPosition;
}

float zantoCoreImage::EvaluateSpot(UVPoint point, double extentU, double extentV, double blend,
                                   const ChannelGroup* group, float* colour, float& alpha, CI_Tile wrapU,
                                   CI_Tile wrapV) const {
  if (!canSample(point, group)) return 0.0f;
  const LevelChoice choice = ChooseLevels((extentU + extentV) * 0.5, levelCount_, blend);
  float values[kMaxGroupValues] = {};
  float coverage = levels_[static_cast<std::size_t>(choice.lo)]->getBiLerpTexel(point, group, values, wrapU, wrapV);
  if (choice.hi != choice.lo && choice.w != 0.0) {
    float high[kMaxGroupValues] = {};
    const float coverageHigh =
        levels_[static_cast<std::size_t>(choice.hi)]->getBiLerpTexel(point, group, high, wrapU, wrapV);
    const float wf = static_cast<float>(choice.w);
    for (int i = 0; i < groupValues(group); ++i) values[i] = (1.0f - wf) * values[i] + wf * high[i];
    coverage = static_cast<float>(coverageHigh * choice.w + coverage * (1.0 - choice.w));
  }
  group->Integrate(alpha, colour, values);
  return coverage;
}

float zantoCoreImage::EvaluateSimpleGradient(UVPoint point, double spot, double blend, const ChannelGroup* group,
                                             float& du, float& dv, CI_Tile wrapU, CI_Tile wrapV) const {
  if (!canSample(point, group)) return 0.0f;
  const LevelChoice choice = ChooseLevels(spot, levelCount_, blend);
  float duLow = 0.0f, dvLow = 0.0f;
  float coverage = levels_[static_cast<std::size_t>(choice.lo)]->getGradient(point, group, duLow, dvLow, wrapU, wrapV);
  if (choice.hi != choice.lo && choice.w != 0.0) {
    float duHigh = 0.0f, dvHigh = 0.0f;
    const float coverageHigh =
        levels_[static_cast<std::size_t>(choice.hi)]->getGradient(point, group, duHigh, dvHigh, wrapU, wrapV);
    duLow = static_cast<float>(duLow * (1.0 - choice.w) + duHigh * choice.w);
    dvLow = static_cast<float>(dvLow * (1.0 - choice.w) + dvHigh * choice.w);
    coverage = static_cast<float>(coverageHigh * choice.w + coverage * (1.0 - choice.w));
  }
  du = duLow;
  dv = dvLow;
  return coverage;
}
