// Cubic projection: the planar projection along the axis chosen per sample. The texture
// layer's entry chooses by the texture point itself; the shader's by the point while world
// coordinates are off and by the interpolated normal before bump (world space) while they
// are on; the node's always by the normal.
#pragma once
#include "mapping/Texture.h"
#include "mapping/TextureProjection.h"

class CubicProjection : public TextureProjection {
 public:
  using TextureProjection::TextureProjection;
  using TextureProjection::evaluate;
  CubicProjection(const CubicProjection&) = default;

  // With a = |v.x|, b = |v.y|, c = |v.z|: a >= b gives X when a > c, else Z; otherwise Y
  // when b > c, else Z. Ties go to X between X and Y and to Z whenever Z ties the larger.
  static Texture::TxAxis cubicTextureAxis(const Vector& v);
  // The planar table for that axis with the cached size.
  bool Cubic(const Point& p, SpotGeometry& spot, Texture::TxAxis axis) const;

  bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const override;
  bool evaluate(const Point& p, const LWShaderAccess* access, SpotGeometry& spot) const override;
  bool evaluate(const Point& p, const LWNodalAccess* access, SpotGeometry& spot) const override;
  TextureProjection* Clone() const override { return new CubicProjection(*this); }
};
