// Planar projection along the texture axis (0 X, 1 Y, anything else Z), from a point p in
// texture space and the sizes s:
//   X: u = z + 0.5, v = 0.5 - y, U tangent (0, 0, 1), V tangent (0, -1, 0), scales / |sz|, |sy|
//   Y: u = x + 0.5, v = 0.5 - z, U tangent (1, 0, 0), V tangent (0, 0, -1), scales / |sx|, |sz|
//   Z: u = x + 0.5, v = 0.5 - y, U tangent (1, 0, 0), V tangent (0, -1, 0), scales / |sx|, |sy|
// Tangents are in the axes of p. The spot size is not changed. Never fails.
#pragma once
#include "mapping/TextureProjection.h"

// The table above; also the cubic projection's, with the axis it chooses.
bool planarProject(const TextureProjection::Point& p, SpotGeometry& spot, int axis, const double* size);

class PlanarProjection : public TextureProjection {
 public:
  using TextureProjection::TextureProjection;
  using TextureProjection::evaluate;
  PlanarProjection(const PlanarProjection&) = default;
  bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const override {
    return planarProject(p, spot, axis, size);
  }
  TextureProjection* Clone() const override { return new PlanarProjection(*this); }
};
