// Sample types of image channels and the one fixed conversion between any two of them.
// Reads and writes use the same formulas, so both directions of a pair agree. The scale:
// 1.0 is 255 as unsigned char and 32640 (255 x 128) as short. An int sample holds the 32
// bits of an OpenEXR UINT (an id, a mask, a count): as float or half it is its unsigned
// value (2^31 and above included), and a float or half written into it is truncated to
// an unsigned 32-bit value. Between the integer types the shifts of the 255 x 2^23 scale
// stay (unsigned char u is u x 2^23 as int).
#pragma once
#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Pixel {

// Stored in every channel store; any value outside the table behaves like None.
enum Type : std::int32_t {
  UChar = 0,  // unsigned char
  Short = 1,  // signed 16-bit
  Int = 2,    // 32-bit, the bits of an OpenEXR UINT (an unsigned value)
  None = 3,   // no samples: the channel has no store
  Half = 4,   // OpenEXR HALF
  Float = 5,  // OpenEXR FLOAT
};

template <class T>
inline constexpr Type TypeOf = None;
template <>
inline constexpr Type TypeOf<unsigned char> = UChar;
template <>
inline constexpr Type TypeOf<short> = Short;
template <>
inline constexpr Type TypeOf<int> = Int;
template <>
inline constexpr Type TypeOf<half> = Half;
template <>
inline constexpr Type TypeOf<float> = Float;

// Single-precision factors nearest to 1/255 and 1/32640.
inline constexpr float kUCharToFloat = static_cast<float>(1.0 / 255.0);
inline constexpr float kShortToFloat = static_cast<float>(1.0 / 32640.0);

namespace detail {

// x x 255 formed in double and truncated toward zero. The clamp (and NaN giving 0) keeps
// the truncation defined for every input; within [lo, hi] it changes nothing.
inline std::int32_t truncScaled(float x, double lo, double hi) {
  const double d = static_cast<double>(x) * 255.0;
  if (std::isnan(d)) return 0;
  return static_cast<std::int32_t>(std::max(std::min(d, hi), lo));
}

template <class To>
To fromFloat(float x) {
  if constexpr (std::is_same_v<To, float>) {
    return x;
  } else if constexpr (std::is_same_v<To, half>) {
    return half(x);
  } else if constexpr (std::is_same_v<To, unsigned char>) {
    return static_cast<unsigned char>(truncScaled(x, 0.0, 255.0));
  } else if constexpr (std::is_same_v<To, short>) {
    // -256..255 keeps x 128 inside a short; in-range inputs are unaffected.
    return static_cast<short>(truncScaled(x, -256.0, 255.0) * 128);
  } else {
    static_assert(std::is_same_v<To, int>);
    // The unsigned value, truncated toward zero and kept within 0 .. 2^32 - 1; NaN gives 0.
    const double d = static_cast<double>(x);
    if (!(d > 0.0)) return 0;
    return static_cast<int>(static_cast<std::uint32_t>(std::min(d, 4294967295.0)));
  }
}

}  // namespace detail

// The conversion of one sample from From to To.
template <class To, class From>
To Convert(From v) {
  if constexpr (std::is_same_v<To, From>) {
    return v;
  } else if constexpr (std::is_same_v<From, float>) {
    return detail::fromFloat<To>(v);
  } else if constexpr (std::is_same_v<From, half>) {
    return detail::fromFloat<To>(static_cast<float>(v));
  } else if constexpr (std::is_same_v<To, float>) {
    if constexpr (std::is_same_v<From, unsigned char>)
      return static_cast<float>(v) * kUCharToFloat;
    else if constexpr (std::is_same_v<From, short>)
      return static_cast<float>(v) * kShortToFloat;
    else
      return static_cast<float>(static_cast<std::uint32_t>(v));
  } else if constexpr (std::is_same_v<To, half>) {
    return half(Convert<float>(v));
  } else if constexpr (std::is_same_v<From, unsigned char>) {
    if constexpr (std::is_same_v<To, short>)
      return static_cast<short>(v);  // unscaled
    else
      return static_cast<int>(v) << 23;
  } else if constexpr (std::is_same_v<From, short>) {
    if constexpr (std::is_same_v<To, unsigned char>)
      return static_cast<unsigned char>(v >> 7);
    else
      return static_cast<int>(v) * 128;
  } else {
    static_assert(std::is_same_v<From, int>);
    if constexpr (std::is_same_v<To, unsigned char>)
      return static_cast<unsigned char>(v >> 23);
    else
      return static_cast<short>(v >> 7);
  }
}

}  // namespace Pixel
