// The x86-64 forms of the half kernels: SSE, and F16C behind a processor check. Nothing
// here is built for other targets.
#include "core/HalfKernels.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Two neighbouring halves as one 32-bit lane.
std::int32_t pairOf(const half* p) {
  std::int32_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return bits;
}

// a + b with a as the first operand, which decides the result when both are NaN (the
// compiler would take either order for _mm_add_ps): the order the scalar sums have.
inline __m128 addFirst(__m128 a, __m128 b) {
  __asm__("addps %1, %0" : "+x"(a) : "x"(b));
  return a;
}
inline __m128d addFirst(__m128d a, __m128d b) {
  __asm__("addpd %1, %0" : "+x"(a) : "x"(b));
  return a;
}

// The products summed as the scalar formula does: ((w10 t10 + w00 t00) + w01 t01) + w11 t11,
// each lane one channel; t holds t00, t10, t01, t11 across the channels.
inline __m128 bilerpSum(const float* w, __m128 t00, __m128 t10, __m128 t01, __m128 t11) {
  __m128 sum = _mm_mul_ps(t10, _mm_set1_ps(w[1]));
  sum = addFirst(sum, _mm_mul_ps(t00, _mm_set1_ps(w[0])));
  sum = addFirst(sum, _mm_mul_ps(t01, _mm_set1_ps(w[2])));
  return addFirst(sum, _mm_mul_ps(t11, _mm_set1_ps(w[3])));
}

// Adds w x t of one texel to the sums of channels 0, 1 (lo) and 2, 3 (hi), in double:
// product first, as the scalar sums are computed.
inline void bicubicAdd(double w, __m128 t, __m128d& lo, __m128d& hi) {
  const __m128d weight = _mm_set1_pd(w);
  lo = addFirst(_mm_mul_pd(_mm_cvtps_pd(t), weight), lo);
  hi = addFirst(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(t, t)), weight), hi);
}

inline void bicubicStore(__m128d lo, __m128d hi, float* out) {
  _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
}

}  // namespace

void BilerpHalves4SSE(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out) {
  float t[4][4];  // [texel][channel]
  for (int c = 0; c < 4; ++c) {
    const half* p = planes[c] + offset;
    t[0][c] = p[0];
    t[1][c] = p[1];
    t[2][c] = p[stride];
    t[3][c] = p[stride + 1];
  }
  _mm_storeu_ps(out, bilerpSum(w, _mm_loadu_ps(t[0]), _mm_loadu_ps(t[1]), _mm_loadu_ps(t[2]), _mm_loadu_ps(t[3])));
}

__attribute__((target("f16c"))) void BilerpHalves4F16C(const half* const* planes, std::size_t offset,
                                                       std::size_t stride, const float* w, float* out) {
  // Per channel t00, t10, t01, t11, then transposed to one texel per register.
  __m128 t[4];
  for (int c = 0; c < 4; ++c) {
    const half* p = planes[c] + offset;
    t[c] = _mm_cvtph_ps(_mm_unpacklo_epi32(_mm_cvtsi32_si128(pairOf(p)), _mm_cvtsi32_si128(pairOf(p + stride))));
  }
  _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
  _mm_storeu_ps(out, bilerpSum(w, t[0], t[1], t[2], t[3]));
}

void BicubicHalves4SSE(const half* const* planes, std::size_t offset, std::size_t stride, const double* w,
                       float* out) {
  __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const std::size_t at = offset + static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i);
      const float t[4] = {planes[0][at], planes[1][at], planes[2][at], planes[3][at]};
      bicubicAdd(w[4 * j + i], _mm_loadu_ps(t), lo, hi);
    }
  bicubicStore(lo, hi, out);
}

__attribute__((target("f16c"))) void BicubicHalves4F16C(const half* const* planes, std::size_t offset,
                                                        std::size_t stride, const double* w, float* out) {
  __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
  for (int j = 0; j < 4; ++j) {
    // Row j of each channel, then transposed to one column per register.
    __m128 t[4];
    for (int c = 0; c < 4; ++c) {
      std::int64_t bits;
      std::memcpy(&bits, planes[c] + offset + static_cast<std::size_t>(j) * stride, sizeof bits);
      t[c] = _mm_cvtph_ps(_mm_cvtsi64_si128(bits));
    }
    _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
    for (int i = 0; i < 4; ++i) bicubicAdd(w[4 * j + i], t[i], lo, hi);
  }
  bicubicStore(lo, hi, out);
}

bool CpuHasF16C() {
  // F16C instructions are VEX-encoded: the system must save the AVX state too.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX) || !(ecx & bit_F16C)) return false;
  unsigned xcr0Low = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  return (xcr0Low & 0x6u) == 0x6u;  // SSE and AVX state enabled
}

#endif
