// Spherical projection about the texture axis (0 X, 1 Y, anything else Z). With
// X' = s(sx) x, Y' = s(sy) y, Z' = s(sz) z (s(a) = +1 for a > 0, else -1), r = |p|:
//   X: t = atan2(Z', -Y'), f = atan2(X', sqrt(Y'^2 + Z'^2)), U tangent (0, z / r, -y / r)
//   Y: t = atan2(-X', Z'), f = atan2(Y', sqrt(X'^2 + Z'^2)), U tangent (-z / r, 0, x / r)
//   Z: t = atan2(-X', -Y'), f = atan2(Z', sqrt(X'^2 + Y'^2)), U tangent (y / r, -x / r, 0)
// D = (|s1| + |s2|) r over the two sizes across the axis; u = t / 2 pi in (-0.5, 0.5],
// v = 0.5 - f / pi in [0, 1]; the U tangent as a unit vector, V tangent the unit cross
// product (p / r) x U tangent (both zero on the axis and at the centre, where the U
// tangent has no length); U scale = atan(spot / D) / 2 pi, V scale = atan(spot / D) / pi;
// spot 1.
#pragma once
#include "mapping/TextureProjection.h"

class SphericalProjection : public TextureProjection {
 public:
  using TextureProjection::TextureProjection;
  using TextureProjection::evaluate;
  SphericalProjection(const SphericalProjection&) = default;
  bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const override;
  TextureProjection* Clone() const override { return new SphericalProjection(*this); }
};
