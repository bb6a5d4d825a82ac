// A texture coordinate: 0 to 1 spans the image once along u and along v.
#pragma once

struct UVPoint {
  UVPoint() = default;
  UVPoint(double u_, double v_) : u(u_), v(v_) {}

  // The texel position on a level of that size: (width x u - 0.5, height x v - 0.5), so
  // texel centres fall on whole numbers.
  virtual UVPoint GetTexelCoordinates(int width, int height) const {
    return UVPoint(static_cast<double>(width) * u - 0.5, static_cast<double>(height) * v - 0.5);
  }

  double u = 0.0;
  double v = 0.0;
};
