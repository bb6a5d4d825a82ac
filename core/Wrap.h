// Wrap modes of one texture axis and the mapping of integer texel coordinates through
// them. A wrap function takes the coordinate, lo and hi, and returns true when the
// coordinate (possibly changed) now names a texel.
#pragma once
#include <cstdint>

// Values come from scene files: anything outside 0..4 acts as reset.
enum CI_Tile : std::int32_t {
  CI_Reset = 0,   // no texel outside the level
  CI_Repeat = 1,  // period = level size
  CI_Mirror = 2,  // reflects at the edges without repeating the edge texels
  CI_Edge = 3,    // clamps to the first or last texel
  CI_Reset4 = 4,  // reset, as 0
};

// Called alone, every entry gives lo when hi = lo and no texel when hi < lo.
using WrapFunc = bool (*)(int& c, int lo, int hi);

bool WrapReset(int& c, int lo, int hi);
// c becomes lo + ((c - lo) mod n), n = hi - lo + 1, the remainder in [0, n - 1].
bool WrapRepeat(int& c, int lo, int hi);
// With p = hi - lo: q = floor((float)(c - lo) / (float)p) in single precision, r =
// (c - lo) mod p in [0, p - 1]; c becomes lo + r for even q and hi - r for odd q.
bool WrapMirror(int& c, int lo, int hi);
bool WrapEdge(int& c, int lo, int hi);

// Indexed by CI_Tile 0..4.
extern const WrapFunc wrapFuncs[5];

// c inside [lo, hi]: unchanged and valid; hi == lo: c becomes lo, valid; otherwise the
// mode's wrap function decides.
bool Wrap(int& c, int lo, int hi, CI_Tile mode);

// Validity of texel coordinate c on a level axis of n texels (what every filter read
// uses): n = 1 gives texel 0 in every mode.
inline bool WrapTexel(int& c, int n, CI_Tile mode) {
  if (c >= 0 && c < n) return true;
  return Wrap(c, 0, n - 1, mode);
}

// Texel positions from which a float no longer holds the fraction the filters' weights
// need: 2^23.
inline constexpr double kFarTexelPosition = 8388608.0;
// Below 2^30: the positions the sampler reads at all (larger ones read nothing).
inline constexpr double kMaxWrappedTexelPosition = 1073741824.0;

// Texel position t on an axis of n texels moved by whole periods of the wrap mode (n for
// repeat, 2 (n - 1) for mirror, 1 for a one-texel axis) into [0, period) when
// 2^23 <= |t| < 2^30, exactly (in double); the texels every filter reads there, and so
// its result, stay the same, and the float fraction keeps the weights in [0, 1]. Any
// other position, and the other modes, are returned as they are.
double WrapFarTexelPosition(double t, int n, CI_Tile mode);
inline double WrapFarPosition(double t, int n, CI_Tile mode) {
  const double magnitude = t < 0 ? -t : t;
  return magnitude >= kFarTexelPosition ? WrapFarTexelPosition(t, n, mode) : t;
}

