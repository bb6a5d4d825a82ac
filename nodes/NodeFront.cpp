/*
 * Prepares one shading sample for a texture lookup. beginSample settles quality and blending
 * through scalarOr, sizes the footprint with spotSize, then writes the connected inputs into a
 * cloned projection. The caller places that clone afterwards, so the inputs have to be in it
 * first. bentNormal stands apart and serves outputs that return a normal.
 */
#include "nodes/NodeFront.h"

#include <cmath>

#include "framework/LightWave.h"

namespace zantoNodes {

double scalarOr(const hkit::LWNodeInput* input, const LWNodalAccess* access, double fallback) {
  double value = fallback;
  if (input) input->evaluate(access, &value);
  return value;
}

void bentNormal(const double* N, const hkit::Vector3<double>& b, double* out) {
  const double n[3] = {N[0] - b.x, N[1] - b.y, N[2] - b.z};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // N = (0, 0, 1) and b = (0.6, 0, 0.2) give n = (-0.6, 0, 0.8) of length 1. The finite test also
  // catches an infinite component, which the division would turn into NaN.
  const bool usable = length > 0.0 && std::isfinite(length);
  for (int i = 0; i < 3; ++i) out[i] = usable ? n[i] / length : N[i];
}

double spotSize(const zantoMapPlugin& plugin, const LWNodalAccess& access, double quality, double lowRes,
                double fprime) {
  const double F = plugin.getPixelAngle();
  double d;
  // A null sourceID must not match a null camera item, hence the first test. Other rays use half
  // the whole path: with F = 0.001, a source 6 from the camera and a ray of 4, d is 0.005, while a
  // camera ray of 10 gives 0.01.
  if (access.sourceID && access.sourceID == plugin.getCameraItem()) {
    d = access.rayLength * F;
  } else {
    const hkit::Vector3<double>& c = plugin.getCameraPosition();
    const double dx = access.raySource[0] - c.x, dy = access.raySource[1] - c.y, dz = access.raySource[2] - c.z;
    d = 0.5 * F * (std::sqrt(dx * dx + dy * dy + dz * dz) + access.rayLength);
  }
  double k = zantoMapPlugin::inverseQuality(quality);
  const bool modeler = hkit::LightWave::isModeler();
  const zantoCoreFuncs* core = plugin.getCore();
  if (core && core->zc_get_proxy_status() && (modeler || plugin.getLastRenderMode() == 0)) k *= lowRes;
  double s = k * d;
  // Compared exactly, because kFPrimeSpot is a marker and not a measured size.
  if (fprime != 0.0 && access.spotSize == kFPrimeSpot) s *= fprime;
  if (!modeler) {
    const auto& scales = plugin.getObjectScale();
    if (auto it = scales.find(access.objectID); it != scales.end()) s *= it->second;
  }
  return s;
}

bool beginSample(const zantoMapPlugin& plugin, const CommonInputs& inputs, const LWNodalAccess* access, double lowRes,
                 double fprime, NodeSample& sample) {
  const imageInstance& instance = plugin.getImageInstance();
  if (!access || !instance.getImage() || !instance.getGroup()) return false;
  using I = CommonInputs;
  const hkit::VParm* quality = instance.getQuality();
  const hkit::VParm* overlap = instance.getOverlap();
  const double q = scalarOr(inputs.get(I::Quality), access, quality ? quality->x : 1.0);
  sample.lod = scalarOr(inputs.get(I::LoDBlending), access, overlap ? overlap->x : 0.25);
  sample.spot = SpotGeometry(spotSize(plugin, *access, q, lowRes, fprime));

  Texture* texture = instance.getTexture();
  sample.projection.reset(texture ? texture->GetProjectionClone() : nullptr);
  TextureProjection* p = sample.projection.get();
  // lod and spot are already filled here, so a false answer can leave a half-made sample that must
  // not be used.
  if (!p) return false;
  // The host writes an input's value only when something is connected: an unconnected
  // input leaves the placement's own value.
  auto into = [&](I::Index i, double* dest) {
    if (const hkit::LWNodeInput* in = inputs.get(i)) in->evaluate(access, dest);
  };
  auto vector = [&](I::Index i, hkit::Vector3<double>& v) {
    double value[3] = {v.x, v.y, v.z};
    into(i, value);
    v = {value[0], value[1], value[2]};
  };
  vector(I::Scale, p->size);
  vector(I::Position, p->centre);
  vector(I::Rotation, p->rotation);
  into(I::UTiles, &p->uTiles);
  into(I::VTiles, &p->vTiles);
  into(I::UOffset, &p->uOffset);
  into(I::VOffset, &p->vOffset);
  // The tile inputs write uTiles and vTiles only; the wrap modes have no input and stay as cloned.
  sample.uTile = p->uTiling;
  sample.vTile = p->vTiling;
  return true;
}

}  // namespace zantoNodes
