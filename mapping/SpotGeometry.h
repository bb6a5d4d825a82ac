// The spot of one sample as a projection hands it to the sampler: u and v, the surface
// directions paired with them, the spot size and the factors that turn it into extents
// along u and v. The caller builds one on its stack for every sample; nothing here
// allocates, locks or calls the host.
#pragma once
#include <cmath>

#include "core/UVPoint.h"
#include "core/Wrap.h"
#include "framework/Vector3.h"

struct SpotGeometry {
  // A fresh spot: u = v = 0, both tangents zero, both scales 1.
  explicit SpotGeometry(double spot = 0.0) : spotSize(spot) {}

  UVPoint uv;
  hkit::Vector3<double> VTangent;  // paired with v (makeNormal weights it with the v gradient)
  hkit::Vector3<double> UTangent;  // paired with u
  // World units on entry; the curved and front projections fold it into the scales and
  // set it to 1.
  double spotSize = 0.0;
  double UScale = 1.0;
  double VScale = 1.0;

  // Extents along u and v: |spot size x scale|.
  double getdU() const { return std::fabs(spotSize * UScale); }
  double getdV() const { return std::fabs(spotSize * VScale); }
  // min(|U scale|, |V scale|) x spot size (the spot size keeps its sign).
  double getSimpleSpot() const {
    const double u = std::fabs(UScale), v = std::fabs(VScale);
    return (u < v ? u : v) * spotSize;
  }

  // The bump vector of a gradient (du, dv): the tangents scaled by du and dv (written back)
  // and 2 strength (U tangent + V tangent). A gradient that is 0 in both directions (a
  // value that is no number counts as 0) gives the zero vector and leaves the spot; one
  // that is flat along one direction still bumps along the other.
  hkit::Vector3<double> makeNormal(double du, double dv, double strength) {
    if (std::isnan(du)) du = 0.0;
    if (std::isnan(dv)) dv = 0.0;
    if (du == 0.0 && dv == 0.0) return {0.0, 0.0, 0.0};
    UTangent = {UTangent.x * du, UTangent.y * du, UTangent.z * du};
    VTangent = {VTangent.x * dv, VTangent.y * dv, VTangent.z * dv};
    return {2.0 * strength * (UTangent.x + VTangent.x), 2.0 * strength * (UTangent.y + VTangent.y),
            2.0 * strength * (UTangent.z + VTangent.z)};
  }

  // A tangent-space vector t as a direction: t.x U tangent + t.y V tangent + t.z normal,
  // not normalised.
  hkit::Vector3<double> getTangentNormal(const hkit::Vector3<double>& normal, const hkit::Vector3<double>& t) const {
    return {t.x * UTangent.x + t.y * VTangent.x + t.z * normal.x, t.x * UTangent.y + t.y * VTangent.y + t.z * normal.y,
            t.x * UTangent.z + t.y * VTangent.z + t.z * normal.z};
  }

  // The wrap step. Per axis: subtract the offset; above 1 (reset: fail) subtract
  // ceil(c) - 1, so c lands in (0, 1] and a whole number on 1; below 0 (reset: fail)
  // subtract floor(c), so c lands in [0, 1); then multiply by the tile count and divide
  // the scale by |tiles|. v is reached only when u passed. A coordinate that is no finite
  // number fails (a size of 0 leaves the texture point without a value).
  bool tweak(double uTiles, double vTiles, double uOffset, double vOffset, CI_Tile uMode, CI_Tile vMode) {
    if (!wrapAxis(uv.u, UScale, uTiles, uOffset, uMode)) return false;
    return wrapAxis(uv.v, VScale, vTiles, vOffset, vMode);
  }

  static bool wrapAxis(double& c, double& scale, double tiles, double offset, CI_Tile mode) {
    c = c - offset;
    if (!std::isfinite(c)) return false;
    if (c > 1.0) {
      if (mode == CI_Reset) return false;
      c = c - (std::ceil(c) - 1.0);
    }
    if (c < 0.0) {
      if (mode == CI_Reset) return false;
      c = c - std::floor(c);
    }
    c = c * tiles;
    scale = scale / std::fabs(tiles);
    return true;
  }
};
