// The projections: from the position of one sample to u, v, tangents and scales. Once per
// frame (NewTime, on the interface thread) a projection copies the placement values of
// its Texture into a cache of its own and builds its transforms; on the render threads
// one entry per kind of host access transforms the sample into texture space, calls the
// projection proper and applies the wrap step. The entries make no host call, take no
// lock and allocate nothing.
//
// The shader and texture-layer entries run on many threads at once on one projection and
// write only the caller's spot and falloff value (the texture-layer entry hands the
// host's axis and size down as arguments). The node entry rebuilds the rotation matrix
// of the object it is called on, so it runs only on a clone that one thread owns.
#pragma once
#include "core/Wrap.h"
#include "framework/Matrix4x4.h"
#include "framework/Vector3.h"
#include "hostapi/handlers.h"
#include "mapping/SpotGeometry.h"

class Texture;

class TextureProjection {
 public:
  using Point = hkit::Point3<double>;
  using Vector = hkit::Vector3<double>;
  using Matrix = hkit::Matrix4x4<double>;

  // Both matrices the identity, then the base NewTime at the host's current time ("LW
  // Time Info"; 0 without it).
  explicit TextureProjection(Texture* texture);
  // Every field but the time.
  TextureProjection(const TextureProjection& other);
  TextureProjection& operator=(const TextureProjection&) = delete;
  virtual ~TextureProjection() = default;

  // ---- the projection proper, from a point in texture space ----
  // With the cached axis and size.
  bool evaluate(const Point& p, SpotGeometry& spot) const { return evaluate(p, spot, axis, &size.x); }
  // With a given axis (0 X, 1 Y, anything else Z) and sizes (three doubles): the texture
  // layer's, which the host hands in with every sample.
  virtual bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const = 0;
  // The shader and node forms; the base's use the point alone.
  virtual bool evaluate(const Point& p, const LWShaderAccess* access, SpotGeometry& spot) const;
  virtual bool evaluate(const Point& p, const LWNodalAccess* access, SpotGeometry& spot) const;

  // Takes another projection's cached values (reference camera included) and, when it is
  // another object, both matrices; texture and time stay.
  virtual void copy(const TextureProjection& other);

  // ---- entries ----
  // Shader: placement transform, the texture's falloff of the centre-relative point into
  // falloff (always), the shader form, the wrap step.
  virtual bool Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& falloff) const;
  // Node: rebuilds the rotation matrix from the cached rotation (a holder may have
  // overwritten it), then as the shader entry without falloff.
  virtual bool Evaluate(const LWNodalAccess* access, SpotGeometry& spot);
  // Texture layer: the projection proper on the host's texture-space position with the
  // host's axis and sizes, then the wrap step; the world position takes no part here.
  virtual bool Evaluate(const Point& texturePos, const Point& worldPos, int axis, const double* size,
                        SpotGeometry& spot) const;

  // Per frame: time, cache, the reference object's orientation and centre, the rotation
  // matrix.
  virtual void NewTime(double time);
  // A heap copy of the concrete class; the caller owns it.
  virtual TextureProjection* Clone() const = 0;

  // Refreshes the cache from the texture; no transform is rebuilt.
  void updateValues();

  // The texture point of a position: p_j = (d . column j of orientation x rotation) /
  // size_j with d = position - centre; d is handed back.
  Point placed(const double* position, Vector& d) const;
  // The rotation block from heading, pitch and bank (radians).
  static void rotationBlock(const Vector& hpb, Matrix& m);

  Texture* getTexture() const { return texture; }

  // ---- the cache; a holder of a clone may overwrite centre, rotation, size, tiles and
  // offsets before the node entry ----
  Texture* texture;
  double time = 0.0;
  Matrix orientation;
  Matrix rotationMatrix;
  LWItemID referenceCamera = nullptr;
  Vector centre;
  Vector rotation;  // heading, pitch, bank
  Vector size{1.0, 1.0, 1.0};
  double uTiles = 1.0, vTiles = 1.0;
  double uOffset = 0.0, vOffset = 0.0;
  double fixedTime = 0.0;
  int axis = 0;
  int worldCoordinates = 0;
  CI_Tile uTiling = CI_Repeat, vTiling = CI_Repeat;
  int uvMapIndex = 0;
  bool fixedProjection = false;

 protected:
  // The base's own NewTime (the constructor runs this one, not an override).
  void baseNewTime(double time);
  // The wrap step with the cached tiles, offsets and modes.
  bool wrap(SpotGeometry& spot) const { return spot.tweak(uTiles, vTiles, uOffset, vOffset, uTiling, vTiling); }
};
