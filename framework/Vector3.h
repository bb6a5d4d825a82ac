// Three-component values: a direction or vector, and a point. Components by name or by
// index 0, 1, 2.
#pragma once

namespace hkit {

template <class T>
struct Vector3 {
  T x{}, y{}, z{};

  constexpr Vector3() = default;
  constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr bool operator==(const Vector3&) const = default;
};

template <class T>
struct Point3 {
  T x{}, y{}, z{};

  constexpr Point3() = default;
  constexpr Point3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  constexpr T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr bool operator==(const Point3&) const = default;
};

}  // namespace hkit
