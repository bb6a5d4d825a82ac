/*
 * Takes a sample position to a texture coordinate on behalf of the projection classes derived from
 * it. Once per frame NewTime copies the texture's placement into plain fields and builds two
 * matrices, one from the reference object and its parents, one from heading, pitch and bank. For a
 * sample, the shader and node entries call placed to reach texture space, hand the point to the
 * derived class's evaluate and finish with wrap; the texture-layer entry receives a point that is
 * already there.
 */
#include "mapping/TextureProjection.h"

#include <cmath>

#include "framework/ItemInfo.h"
#include "framework/LightWave.h"
#include "framework/TimeInfo.h"
#include "mapping/Texture.h"

namespace {

// v / |v|; a vector of length 0 (or without a finite length) gives fallback.
TextureProjection::Vector unitOr(const HostVector v, const TextureProjection::Vector& fallback) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The negated test also turns away a NaN length, for which len > 0 is false.
  if (!(len > 0) || !std::isfinite(len)) return fallback;
  return {v[0] / len, v[1] / len, v[2] / len};
}

double currentHostTime() {
  hkit::TimeInfo info;
  const LWTimeInfo* t = info.getGlobal();
  return t ? t->time : 0.0;
}

}  // namespace

// Calls baseNewTime and not NewTime, because a virtual call made here cannot reach an override in
// a class that is not yet constructed.
TextureProjection::TextureProjection(Texture* t) : texture(t) { baseNewTime(currentHostTime()); }

TextureProjection::TextureProjection(const TextureProjection& o)
    : texture(o.texture),
      orientation(o.orientation),
      rotationMatrix(o.rotationMatrix),
      referenceCamera(o.referenceCamera),
      centre(o.centre),
      rotation(o.rotation),
      size(o.size),
      uTiles(o.uTiles),
      vTiles(o.vTiles),
      uOffset(o.uOffset),
      vOffset(o.vOffset),
      fixedTime(o.fixedTime),
      axis(o.axis),
      worldCoordinates(o.worldCoordinates),
      uTiling(o.uTiling),
      vTiling(o.vTiling),
      uvMapIndex(o.uvMapIndex),
      fixedProjection(o.fixedProjection) {}

// Drops the access and goes on to the two-argument form, which supplies the cached axis and size
// to the derived class.
bool TextureProjection::evaluate(const Point& p, const LWShaderAccess*, SpotGeometry& spot) const {
  return evaluate(p, spot);
}

bool TextureProjection::evaluate(const Point& p, const LWNodalAccess*, SpotGeometry& spot) const {
  return evaluate(p, spot);
}

void TextureProjection::copy(const TextureProjection& o) {
  if (this != &o) {
    orientation = o.orientation;
    rotationMatrix = o.rotationMatrix;
  }
  referenceCamera = o.referenceCamera;
  centre = o.centre;
  rotation = o.rotation;
  size = o.size;
  uTiles = o.uTiles;
  vTiles = o.vTiles;
  uOffset = o.uOffset;
  vOffset = o.vOffset;
  fixedTime = o.fixedTime;
  axis = o.axis;
  worldCoordinates = o.worldCoordinates;
  uTiling = o.uTiling;
  vTiling = o.vTiling;
  uvMapIndex = o.uvMapIndex;
  fixedProjection = o.fixedProjection;
}

// Without a texture the cache keeps its values. Otherwise whatever a holder wrote into centre,
// rotation, size or tiles is overwritten here, so such edits belong after NewTime.
void TextureProjection::updateValues() {
  if (!texture) return;
  const Texture& t = *texture;
  axis = t.getAxis();
  const hkit::VParm& pos = t.getPosition();
  centre = {pos.x, pos.y, pos.z};
  uTiling = static_cast<CI_Tile>(t.getUTiling());
  vTiling = static_cast<CI_Tile>(t.getVTiling());
  uTiles = t.getUTiles().x;
  vTiles = t.getVTiles().x;
  uOffset = t.getUOffset().x;
  vOffset = t.getVOffset().x;
  fixedTime = t.getFrontTime().x;
  fixedProjection = t.getFixedProjection() != 0;
  worldCoordinates = t.getWorldCoordinates();
  const hkit::VParm& sz = t.getSize();
  size = {sz.x, sz.y, sz.z};
  const hkit::VParm& rot = t.getRotation();
  rotation = {rot.x, rot.y, rot.z};
  uvMapIndex = t.getUVMapIndex();
  referenceCamera = t.getReferenceCamera().getID();
}

void TextureProjection::NewTime(double t) { baseNewTime(t); }

// The order matters: updateValues puts the texture's own position into centre, and the reference
// object's position then replaces it. In Modeler, or without a reference object, centre stays the
// texture's and orientation the identity.
void TextureProjection::baseNewTime(double t) {
  time = t;
  updateValues();
  orientation = Matrix::identity();
  LWItemID item = texture ? texture->getReferenceObject().getID() : nullptr;
  if (!hkit::LightWave::isModeler() && item) {
    hkit::ItemInfo items;
    const LWItemInfo* f = items.getGlobal();
    if (f && f->param && f->parent) {
      HostVector c{0, 0, 0};
      f->param(item, hostapi::kParamPosition, time, c);
      centre = {c[0], c[1], c[2]};
      for (; item; item = f->parent(item)) {
        HostVector r{0, 0, 0}, u{0, 0, 0}, fw{0, 0, 0};
        f->param(item, hostapi::kParamRight, time, r);
        f->param(item, hostapi::kParamUp, time, u);
        f->param(item, hostapi::kParamForward, time, fw);
        // An axis of length 0 cannot be normalised: that column stays the identity's.
        const Vector R = unitOr(r, {1, 0, 0}), U = unitOr(u, {0, 1, 0}), F = unitOr(fw, {0, 0, 1});
        Matrix M;
        for (int j = 0; j < 3; ++j) {
          M[j][0] = R[j];
          M[j][1] = U[j];
          M[j][2] = F[j];
        }
        // A separate matrix, since orientation is still being read until the last element is
        // formed.
        Matrix product{};
        for (int r2 = 0; r2 < 4; ++r2)
          for (int c2 = 0; c2 < 4; ++c2) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += orientation[r2][k] * M[k][c2];
            product[r2][c2] = s;
          }
        orientation = product;
      }
    }
  }
  rotationBlock(rotation, rotationMatrix);
}

// Writes the upper 3x3 block only. Three zero angles give the identity; a heading of 90 degrees
// alone gives the rows (0, 0, -1), (0, 1, 0) and (1, 0, 0).
void TextureProjection::rotationBlock(const Vector& hpb, Matrix& m) {
  const double sH = std::sin(hpb.x), cH = std::cos(hpb.x);
  const double sP = std::sin(hpb.y), cP = std::cos(hpb.y);
  const double sB = std::sin(hpb.z), cB = std::cos(hpb.z);
  m[0][0] = cH * cB;
  m[0][1] = sP * sH * cB + cP * sB;
  m[0][2] = sB * sP - sH * cB * cP;
  m[1][0] = -sB * cH;
  m[1][1] = cP * cB - sP * sH * sB;
  m[1][2] = sH * sB * cP + cB * sP;
  m[2][0] = sH;
  m[2][1] = -cH * sP;
  m[2][2] = cP * cH;
}

TextureProjection::Point TextureProjection::placed(const double* position, Vector& d) const {
  // The product is formed per sample: the node entry may have rebuilt the rotation.
  double C[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += orientation[i][k] * rotationMatrix[k][j];
      C[i][j] = s;
    }
  d = {position[0] - centre.x, position[1] - centre.y, position[2] - centre.z};
  Point p;
  // With both matrices the identity and size (4, 1, 1), d = (2, 0, 0) gives p = (0.5, 0, 0). d
  // itself stays unrotated and unscaled for the falloff.
  for (int j = 0; j < 3; ++j) p[j] = (d.x * C[0][j] + d.y * C[1][j] + d.z * C[2][j]) / size[j];
  return p;
}

bool TextureProjection::Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& falloff) const {
  Vector d;
  const Point p = placed(worldCoordinates == 1 ? access->worldPos : access->objectPos, d);
  // Done before the projection proper, so falloff is set even when that gives no sample.
  if (texture) texture->getFalloff().Evaluate({d.x, d.y, d.z}, worldCoordinates == 1, falloff);
  if (!evaluate(p, access, spot)) return false;
  return wrap(spot);
}

bool TextureProjection::Evaluate(const LWNodalAccess* access, SpotGeometry& spot) {
  // placed reads rotationMatrix and not rotation, so angles written into the clone since NewTime
  // take effect through this rebuild.
  rotationBlock(rotation, rotationMatrix);
  Vector d;
  const Point p = placed(worldCoordinates == 1 ? access->worldPos : access->objectPos, d);
  if (!evaluate(p, access, spot)) return false;
  return wrap(spot);
}

bool TextureProjection::Evaluate(const Point& texturePos, const Point&, int hostAxis, const double* hostSize,
                                 SpotGeometry& spot) const {
  // The host's axis and size replace the cached ones for this call; the tiles, offsets and modes
  // in wrap still come from the cache.
  if (!evaluate(texturePos, spot, hostAxis, hostSize)) return false;
  return wrap(spot);
}
