// The two curved projections share their sign rule, constants and tangent handling.
#include <cmath>

#include "mapping/CylindricalProjection.h"
#include "mapping/SphericalProjection.h"

namespace {

constexpr double kInv2Pi = 0.15915494309189535;
constexpr double kInvPi = 0.3183098861837907;

// +1 above 0; 0 and values that are no number give -1.
double s(double a) { return a > 0 ? 1.0 : -1.0; }

// v made a unit vector; a vector without a length (or without a finite one) becomes zero.
bool normalise(hkit::Vector3<double>& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated comparison also catches a length that is no number, which a plain len <= 0 would
  // let through to the division.
  if (!(len > 0) || !std::isfinite(len)) {
    v = {0, 0, 0};
    return false;
  }
  v = {v.x / len, v.y / len, v.z / len};
  return true;
}

}  // namespace

bool CylindricalProjection::evaluate(const Point& p, SpotGeometry& spot, int axis, const double* sz) const {
  const double x = p.x, y = p.y, z = p.z;
  // This is the distance from the origin, not from the axis, so D also grows with the position
  // along the axis.
  const double r = std::sqrt(x * x + y * y + z * z);
  double t, v, along, D;
  switch (axis) {
    case 0:
      // With positive sizes, y = -1 and z = 0 give atan2(0, 1) = 0, so u = 0; y = 1 gives atan2(0,
      // -1) = pi, so u = 0.5, where the seam lies.
      t = std::atan2(s(sz[2]) * z, -s(sz[1]) * y);
      v = 0.5 - x;
      spot.UTangent = {0, -z, y};
      spot.VTangent = {-1, 0, 0};
      along = sz[0];
      // With opposite signs the plain sum would cancel and the scale blow up.
      D = (std::fabs(sz[1]) + std::fabs(sz[2])) * r;
      break;
    case 1:
      t = std::atan2(-s(sz[0]) * x, s(sz[2]) * z);
      v = 0.5 - y;
      spot.UTangent = {-z, 0, x};
      spot.VTangent = {0, -1, 0};
      along = sz[1];
      D = (std::fabs(sz[0]) + std::fabs(sz[2])) * r;
      break;
    default:
      t = std::atan2(-s(sz[0]) * x, -s(sz[1]) * y);
      v = 0.5 - z;
      spot.UTangent = {y, -x, 0};
      spot.VTangent = {0, 0, -1};
      along = sz[2];
      D = (std::fabs(sz[0]) + std::fabs(sz[1])) * r;
      break;
  }
  normalise(spot.UTangent);
  // At the origin D is 0; a positive spot then gives atan(infinity) = pi / 2 and a U scale of 0.25
  // instead of an unbounded one.
  spot.UScale = std::atan(spot.spotSize / D) * kInv2Pi;
  // The V scale is multiplied, not set, so the caller must fill it in before the call.
  spot.VScale = spot.VScale / std::fabs(along) * spot.spotSize;
  spot.uv.u = t * kInv2Pi;
  spot.uv.v = v;
  // Both scales now contain the spot size, so it is reset only after they have read it.
  spot.spotSize = 1.0;
  return true;
}

bool SphericalProjection::evaluate(const Point& p, SpotGeometry& spot, int axis, const double* sz) const {
  const double x = p.x, y = p.y, z = p.z;
  // The signed coordinates serve the angles only; the tangents below use the plain ones.
  const double X = s(sz[0]) * x, Y = s(sz[1]) * y, Z = s(sz[2]) * z;
  const double r = std::sqrt(x * x + y * y + z * z);
  double t, f, D;
  switch (axis) {
    case 0:
      t = std::atan2(Z, -Y);
      f = std::atan2(X, std::sqrt(Y * Y + Z * Z));
      spot.UTangent = {0, z / r, -y / r};
      D = (std::fabs(sz[1]) + std::fabs(sz[2])) * r;
      break;
    case 1:
      t = std::atan2(-X, Z);
      f = std::atan2(Y, std::sqrt(X * X + Z * Z));
      spot.UTangent = {-z / r, 0, x / r};
      D = (std::fabs(sz[0]) + std::fabs(sz[2])) * r;
      break;
    default:
      t = std::atan2(-X, -Y);
      f = std::atan2(Z, std::sqrt(X * X + Y * Y));
      spot.UTangent = {y / r, -x / r, 0};
      D = (std::fabs(sz[0]) + std::fabs(sz[1])) * r;
      break;
  }
  spot.uv.u = t * kInv2Pi;
  // The elevation f runs from -pi / 2 to pi / 2: the positive pole gives v = 0, the equator 0.5
  // and the negative pole 1.
  spot.uv.v = f * -kInvPi + 0.5;
  // On the poles the U tangent has no length, and at the origin the divisions by r give no number;
  // both fail here, so the V tangent becomes zero too.
  if (normalise(spot.UTangent)) {
    const double nx = x / r, ny = y / r, nz = z / r;
    const Vector& u = spot.UTangent;
    // Cross product of the unit radius and the U tangent, which makes the V tangent perpendicular
    // to both.
    spot.VTangent = {ny * u.z - nz * u.y, nz * u.x - nx * u.z, nx * u.y - ny * u.x};
    normalise(spot.VTangent);
  } else {
    spot.VTangent = {0, 0, 0};
  }
  const double a = std::atan(spot.spotSize / D);
  spot.UScale = a * kInv2Pi;
  // Twice the U scale for the same angle, because v covers half a turn where u covers a full one.
  spot.VScale = a * kInvPi;
  spot.spotSize = 1.0;
  return true;
}
