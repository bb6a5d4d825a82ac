// Cylindrical projection about the texture axis (0 X, 1 Y, anything else Z). With
// s(a) = +1 for a > 0 and -1 otherwise (0 and NaN too), r = |p|:
//   X: t = atan2(s(sz) z, -s(sy) y), v = 0.5 - x, U tangent (0, -z, y), V tangent (-1, 0, 0)
//   Y: t = atan2(-s(sx) x, s(sz) z), v = 0.5 - y, U tangent (-z, 0, x), V tangent (0, -1, 0)
//   Z: t = atan2(-s(sx) x, -s(sy) y), v = 0.5 - z, U tangent (y, -x, 0), V tangent (0, 0, -1)
// D = (|s1| + |s2|) r over the two sizes across the axis. Then the U tangent is made a
// unit vector (zero on the axis, where it has no length), U scale = atan(spot / D) / 2 pi,
// V scale = V scale / |size along the axis| x spot, u = t / 2 pi in (-0.5, 0.5], spot 1.
#pragma once
#include "mapping/TextureProjection.h"

class CylindricalProjection : public TextureProjection {
 public:
  using TextureProjection::TextureProjection;
  using TextureProjection::evaluate;
  CylindricalProjection(const CylindricalProjection&) = default;
  bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const override;
  TextureProjection* Clone() const override { return new CylindricalProjection(*this); }
};
