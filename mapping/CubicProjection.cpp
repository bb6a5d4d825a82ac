/*
 * Picks one of the three axes for each sample and hands the sample to planarProject along it; the
 * entry that receives a size passes that on, while the shader and node entries go through Cubic
 * with the stored one.
 */
#include "mapping/CubicProjection.h"

#include <cmath>

#include "mapping/PlanarProjection.h"

Texture::TxAxis CubicProjection::cubicTextureAxis(const Vector& v) {
  // For (2, -3, 1) the largest magnitude is 3, so Y; (1, 1, 1) fails the strict comparison and
  // gives Z.
  const double a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
  if (a >= b) return a > c ? Texture::AxisX : Texture::AxisZ;
  return b > c ? Texture::AxisY : Texture::AxisZ;
}

bool CubicProjection::Cubic(const Point& p, SpotGeometry& spot, Texture::TxAxis a) const {
  return planarProject(p, spot, a, &size.x);
}

bool CubicProjection::evaluate(const Point& p, SpotGeometry& spot, int, const double* hostSize) const {
  return planarProject(p, spot, cubicTextureAxis({p.x, p.y, p.z}), hostSize);
}

bool CubicProjection::evaluate(const Point& p, const LWShaderAccess* access, SpotGeometry& spot) const {
  if (worldCoordinates == 0) return Cubic(p, spot, cubicTextureAxis({p.x, p.y, p.z}));
  const double* n = access->normalBeforeBump;
  return Cubic(p, spot, cubicTextureAxis({n[0], n[1], n[2]}));
}

bool CubicProjection::evaluate(const Point& p, const LWNodalAccess* access, SpotGeometry& spot) const {
  const double* n = access->normal;
  return Cubic(p, spot, cubicTextureAxis({n[0], n[1], n[2]}));
}
