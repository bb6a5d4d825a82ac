// The camera transform: the 4 x 4 matrix that takes world points to a camera's image
// plane, and the projection of a point through it to normalised screen coordinates
// (centre (0.5, 0.5), x to the right, y downwards, aspect dividing the horizontal offset).
// With camera coordinates x_c = R . (p - P), y_c = U . (p - P), z_c = F . (p - P) and zoom
// Z: out = (0.5 + 0.5 Z x_c / (z_c aspect), 0.5 - 0.5 Z y_c / z_c).
//
// Building a matrix calls the host and acquires globals: do it before a frame. Applying
// one reads only its arguments and may run on any number of render threads at once.
#pragma once
#include "framework/LWItem.h"
#include "framework/Matrix4x4.h"
#include "framework/Vector3.h"

namespace hkit {

// In the modeller the identity. Otherwise, from the camera's right R, up U and forward F
// axes, world position P and zoom factor Z at the time, with d = -Z and k = 1 / d, rows:
//   (R.x, U.x, F.x, -F.x k), (R.y, U.y, F.y, -F.y k), (R.z, U.z, F.z, -F.z k),
//   (-(R . P), -(U . P), d - (F . P), ((F . P) - d) k + 1).
Matrix4x4<double> getWorld2Screen(const LWItem& camera, double time);
Matrix4x4<double> getWorld2Screen(void* camera, double time);
// The scene's render camera at the time.
Matrix4x4<double> getWorld2Screen(double time);

// Projects p with m into out[0], out[1]: x, y and w from columns 0, 1 and 3, divided by w
// unless w is 0 or NaN, then out[0] = x 0.5 / aspect + 0.5, out[1] = y -0.5 + 0.5.
// False in the modeller (out untouched).
bool World2Screen(const Point3<double>& p, double* out, const Matrix4x4<double>& m, double aspect);
// The matrix of the camera at the time, then the projection above.
bool World2Screen(const Point3<double>& p, double* out, void* camera, double time, double aspect);
// The scene's render camera at the time, with the scene's pixel aspect as aspect.
bool World2Screen(const Point3<double>& p, double* out, double time);

}  // namespace hkit
