/*
 * Builds a camera matrix from the host's item and camera data, then projects points through it as
 * row vectors, with the translation in row 3. The overloads taking a camera id or only a time find
 * the missing inputs and end in the two full versions. Column 2 is filled but the projection does
 * not read it.
 */
#include "framework/World2Screen.h"

#include <cmath>

#include "framework/CameraInfo.h"
#include "framework/ItemInfo.h"
#include "framework/LightWave.h"
#include "framework/SceneInfo.h"

namespace hkit {

namespace {
double dot(const HostVector a, const HostVector b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

Matrix4x4<double> getWorld2Screen(const LWItem& camera, double time) {
  Matrix4x4<double> m;
  if (LightWave::isModeler()) return m;
  HostVector R{0, 0, 0}, U{0, 0, 0}, F{0, 0, 0}, P{0, 0, 0};
  {
    ItemInfo items;
    if (const LWItemInfo* f = items.getGlobal(); f && f->param) {
      f->param(camera.getID(), hostapi::kParamRight, time, R);
      f->param(camera.getID(), hostapi::kParamUp, time, U);
      f->param(camera.getID(), hostapi::kParamForward, time, F);
      f->param(camera.getID(), hostapi::kParamWorldPosition, time, P);
    }
  }
  double Z = 0;
  {
    CameraInfo cameras;
    if (const LWCameraInfo* c = cameras.getGlobal(); c && c->zoomFactor) Z = c->zoomFactor(camera.getID(), time);
  }
  const double d = -Z;
  const double k = 1 / d;
  for (int r = 0; r < 3; ++r) {
    m[r][0] = R[r];
    m[r][1] = U[r];
    m[r][2] = F[r];
    // Column 3 yields the divisor w = z_c / Z. With the camera at the origin facing +z and Z = 2,
    // d = -2 and k = -0.5, so m[2][3] = 0.5 and m[3][3] = 0. The point (1, 0, 4) then has w = 2, x
    // / w = 0.5 and, at aspect 1, lands at (0.75, 0.5).
    m[r][3] = -F[r] * k;
  }
  const double fp = dot(F, P);
  m[3][0] = -dot(R, P);
  m[3][1] = -dot(U, P);
  m[3][2] = d - fp;
  m[3][3] = (fp - d) * k + 1;
  return m;
}

Matrix4x4<double> getWorld2Screen(void* camera, double time) {
  return getWorld2Screen(LWItem(static_cast<LWItemID>(camera), hostapi::kCameraItem), time);
}

Matrix4x4<double> getWorld2Screen(double time) {
  // Stays null when the host offers no render camera function, and is passed on as the camera id.
  LWItemID camera = nullptr;
  {
    SceneInfo scene;
    if (const LWSceneInfo* s = scene.getGlobal(); s && s->renderCamera) camera = s->renderCamera(time);
  }
  return getWorld2Screen(camera, time);
}

bool World2Screen(const Point3<double>& p, double* out, const Matrix4x4<double>& m, double aspect) {
  if (LightWave::isModeler()) return false;
  double x = p.x * m[0][0] + p.y * m[1][0] + m[3][0] + p.z * m[2][0];
  double y = p.x * m[0][1] + p.y * m[1][1] + m[3][1] + p.z * m[2][1];
  const double w = p.x * m[0][3] + p.y * m[1][3] + m[3][3] + p.z * m[2][3];
  // A negative w, from a point behind the camera, is divided like the rest, so a true result does
  // not mean the point is visible.
  if (w != 0 && !std::isnan(w)) {
    x = x * (1 / w);
    y = y * (1 / w);
  }
  out[0] = x * 0.5 / aspect + 0.5;
  out[1] = y * -0.5 + 0.5;
  return true;
}

bool World2Screen(const Point3<double>& p, double* out, void* camera, double time, double aspect) {
  return World2Screen(p, out, getWorld2Screen(camera, time), aspect);
}

bool World2Screen(const Point3<double>& p, double* out, double time) {
  // Pixels count as square when the scene information is missing.
  double aspect = 1;
  {
    SceneInfo scene;
    if (const LWSceneInfo* s = scene.getGlobal()) aspect = s->pixelAspect;
  }
  return World2Screen(p, out, getWorld2Screen(time), aspect);
}

}  // namespace hkit
