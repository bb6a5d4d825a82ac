#include "core/Wrap.h"

#include <cmath>

// Arithmetic in 64 bits: c - lo may not fit in an int.
bool WrapReset(int&, int, int) { return false; }

bool WrapRepeat(int& c, int lo, int hi) {
  const std::int64_t n = static_cast<std::int64_t>(hi) - lo + 1;
  if (n < 1) return false;  // an empty axis has no texel
  std::int64_t r = (static_cast<std::int64_t>(c) - lo) % n;
  if (r < 0) r += n;
  c = static_cast<int>(lo + r);
  return true;
}

bool WrapMirror(int& c, int lo, int hi) {
  const std::int64_t p = static_cast<std::int64_t>(hi) - lo;
  if (p < 0) return false;  // an empty axis has no texel
  if (p == 0) {              // one texel: no period to reflect in
    c = lo;
    return true;
  }
  const std::int64_t offset = static_cast<std::int64_t>(c) - lo;
  const float q = std::floor(static_cast<float>(offset) / static_cast<float>(p));
  std::int64_t r = offset % p;
  if (r < 0) r += p;
  const bool odd = std::fmod(q, 2.0f) != 0.0f;
  c = static_cast<int>(odd ? hi - r : lo + r);
  return true;
}

bool WrapEdge(int& c, int lo, int hi) {
  if (hi < lo) return false;  // an empty axis has no texel
  c = c < lo ? lo : (c > hi ? hi : c);
  return true;
}

const WrapFunc wrapFuncs[5] = {WrapReset, WrapRepeat, WrapMirror, WrapEdge, WrapReset};

bool Wrap(int& c, int lo, int hi, CI_Tile mode) {
  if (hi < lo) return false;  // an empty axis has no texel
  if (hi == lo) {
    c = lo;
    return true;
  }
  if (c >= lo && c <= hi) return true;
  const auto index = static_cast<std::int32_t>(mode);
  if (index < 0 || index > 4) return false;
  return wrapFuncs[index](c, lo, hi);
}

double WrapFarTexelPosition(double t, int n, CI_Tile mode) {
  if (!(std::fabs(t) >= kFarTexelPosition && std::fabs(t) < kMaxWrappedTexelPosition) || n < 1) return t;
  double period;
  if (n == 1)
    period = 1.0;
  else if (mode == CI_Repeat)
    period = n;
  else if (mode == CI_Mirror)
    period = 2.0 * (static_cast<double>(n) - 1.0);
  else
    return t;
  // t and the multiple of the period are whole multiples of t's last place, and the
  // difference is smaller than both: the subtraction is exact.
  double r = t - std::floor(t / period) * period;
  if (r < 0.0) r += period;
  if (r >= period) r -= period;
  return r;
}

