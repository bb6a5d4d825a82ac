// Front projection: the world position of the sample through a camera (the reference
// camera, else the scene's render camera), at the front-projection time while the
// fixed-projection switch is on. NewTime prepares the camera's matrix, position, inverse
// field-of-view angles and frame aspect; the entries project with them and use none of
// the base's centre, orientation, rotation or size.
//
// Projection proper (p a world position): (u, v) = World2Screen(p) with the frame aspect;
// V tangent = the matrix's first column (the camera's right axis), U tangent = its second
// (up), each a unit vector; a = |atan2(0.5 spot, |p - camera|)|, U scale = a / horizontal
// angle, V scale = a / vertical angle, spot 1. No sample in the modeller, and none while
// the camera has no usable frame (before the first NewTime, a field of view of 0, a frame
// height of 0).
#pragma once
#include "mapping/TextureProjection.h"

class FrontProjection : public TextureProjection {
 public:
  using TextureProjection::TextureProjection;
  using TextureProjection::evaluate;
  using TextureProjection::Evaluate;
  FrontProjection(const FrontProjection&) = default;

  bool evaluate(const Point& p, SpotGeometry& spot, int axis, const double* size) const override;
  // The base's copy; from another front projection also its camera.
  void copy(const TextureProjection& other) override;
  // Falloff of the world position itself, the projection proper, the wrap step.
  bool Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& falloff) const override;
  // The projection proper on the world position, the wrap step.
  bool Evaluate(const LWNodalAccess* access, SpotGeometry& spot) override;
  // The projection proper on the world position alone: no wrap step.
  bool Evaluate(const Point& texturePos, const Point& worldPos, int axis, const double* size,
                SpotGeometry& spot) const override;
  void NewTime(double time) override;
  TextureProjection* Clone() const override { return new FrontProjection(*this); }

  Matrix world2Screen;
  Vector cameraPosition;
  double inverseHorizontalAngle = 0.0;
  double inverseVerticalAngle = 0.0;
  double aspect = 1.0;
  // The camera fields above hold a usable frame.
  bool cameraValid = false;
};
