/*
 * Maps world positions to image coordinates through a camera whose state NewTime gathers from the
 * host and caches in the fields. The Evaluate entries pass the world position to evaluate, which
 * only reads that state and gives no sample while cameraValid is false, so NewTime has to run
 * first. The shader and node entries then apply wrap; the entry that is handed both positions does
 * not.
 */
#include "mapping/FrontProjection.h"

#include <cmath>

#include "framework/CameraInfo.h"
#include "framework/ItemInfo.h"
#include "framework/LightWave.h"
#include "framework/SceneInfo.h"
#include "framework/World2Screen.h"
#include "mapping/Texture.h"

namespace {
TextureProjection::Vector unit(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
  return {x / len, y / len, z / len};
}
}  // namespace

bool FrontProjection::evaluate(const Point& p, SpotGeometry& spot, int, const double*) const {
  if (!cameraValid) return false;
  double out[2];
  // The result goes to a local array, so a refused point leaves the spot untouched.
  if (!hkit::World2Screen(p, out, world2Screen, aspect)) return false;
  spot.uv.u = out[0];
  spot.uv.v = out[1];
  const Matrix& m = world2Screen;
  spot.VTangent = unit(m[0][0], m[1][0], m[2][0]);
  spot.UTangent = unit(m[0][1], m[1][1], m[2][1]);
  const double dx = p.x - cameraPosition.x, dy = p.y - cameraPosition.y, dz = p.z - cameraPosition.z;
  // Using atan2 avoids a division at the camera itself: a distance of 0 with a positive spot gives
  // pi / 2.
  const double a = std::fabs(std::atan2(0.5 * spot.spotSize, std::sqrt(dx * dx + dy * dy + dz * dz)));
  spot.UScale = a * inverseHorizontalAngle;
  spot.VScale = a * inverseVerticalAngle;
  spot.spotSize = 1.0;
  return true;
}

void FrontProjection::copy(const TextureProjection& other) {
  TextureProjection::copy(other);
  // For another kind of projection the cast gives null and this object keeps its own camera.
  if (const auto* f = dynamic_cast<const FrontProjection*>(&other)) {
    world2Screen = f->world2Screen;
    cameraPosition = f->cameraPosition;
    inverseHorizontalAngle = f->inverseHorizontalAngle;
    inverseVerticalAngle = f->inverseVerticalAngle;
    aspect = f->aspect;
    cameraValid = f->cameraValid;
  }
}

bool FrontProjection::Evaluate(const LWShaderAccess* access, SpotGeometry& spot, double& falloff) const {
  const Point p{access->worldPos[0], access->worldPos[1], access->worldPos[2]};
  // Runs before the projection, so the falloff is evaluated even for a point that gets no sample.
  if (texture) texture->getFalloff().Evaluate(p, false, falloff);
  if (!evaluate(p, spot, axis, &size.x)) return false;
  return wrap(spot);
}

bool FrontProjection::Evaluate(const LWNodalAccess* access, SpotGeometry& spot) {
  const Point p{access->worldPos[0], access->worldPos[1], access->worldPos[2]};
  if (!evaluate(p, spot, axis, &size.x)) return false;
  return wrap(spot);
}

bool FrontProjection::Evaluate(const Point&, const Point& worldPos, int, const double*, SpotGeometry& spot) const {
  return evaluate(worldPos, spot, axis, &size.x);
}

void FrontProjection::NewTime(double t) {
  TextureProjection::NewTime(t);
  // Leaves the camera fields, cameraValid included, as they were.
  if (hkit::LightWave::isModeler()) return;
  const double at = fixedProjection ? fixedTime : t;
  LWItemID camera = referenceCamera;
  if (!camera) {
    hkit::SceneInfo scene;
    if (const LWSceneInfo* s = scene.getGlobal(); s && s->renderCamera) camera = s->renderCamera(at);
  }
  world2Screen = hkit::getWorld2Screen(camera, at);
  {
    hkit::ItemInfo items;
    HostVector pos{0, 0, 0};
    if (const LWItemInfo* f = items.getGlobal(); f && f->param) f->param(camera, hostapi::kParamWorldPosition, at, pos);
    cameraPosition = {pos[0], pos[1], pos[2]};
  }
  // The zeros make a missing camera global or callback fail the validity test below, while a
  // missing pixel aspect just counts as square pixels.
  int width = 0, height = 0;
  double horizontal = 0, vertical = 0, pixelAspect = 1;
  {
    hkit::CameraInfo cameras;
    if (const LWCameraInfo* c = cameras.getGlobal()) {
      if (c->resolution) c->resolution(camera, &width, &height);
      if (c->fovAngles) c->fovAngles(camera, at, &horizontal, &vertical);
      if (c->pixelAspect) pixelAspect = c->pixelAspect(camera, at);
    }
  }
  // A field of view or frame height of 0 leaves no finite scale or aspect: no samples
  // until a camera with a frame is back.
  cameraValid = horizontal != 0 && vertical != 0 && height != 0;
  if (cameraValid) {
    inverseHorizontalAngle = 1 / horizontal;
    inverseVerticalAngle = 1 / vertical;
    // The product is formed first and is a double, so no integer division occurs: 1920 x 1080 with
    // pixel aspect 1 gives about 1.78.
    aspect = width * pixelAspect / height;
    // Very small angles can still overflow when inverted, and a width of 0 gives an aspect of 0;
    // both are refused here.
    cameraValid = std::isfinite(inverseHorizontalAngle) && std::isfinite(inverseVerticalAngle) &&
                  std::isfinite(aspect) && aspect != 0;
  }
}
