// A 4 x 4 matrix, row-major (element [r][c] at index 4r + c), applied to row vectors:
// a point times the matrix.
#pragma once

namespace hkit {

template <class T>
struct Matrix4x4 {
  T m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static constexpr Matrix4x4 identity() { return Matrix4x4{}; }
  constexpr T* operator[](int r) { return m[r]; }
  constexpr const T* operator[](int r) const { return m[r]; }
  constexpr bool operator==(const Matrix4x4&) const = default;
};

}  // namespace hkit
