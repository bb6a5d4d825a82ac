// The filters' sums over a block of four channels of halves, the sampler's most common
// read. Every form gives the same bits for the same samples (NaN payloads aside, where a
// target's arithmetic chooses): the portable form in plain C++ for every target, and on
// x86-64 an SSE form and an F16C form chosen at run time by a processor check (the build
// stays baseline x86-64).
#pragma once
#include <Imath/half.h>

#include <cstddef>

// The bilinear sum over a 2 x 2 block: with p = planes[c] + offset, out[c] = w[1] p[1] +
// w[0] p[0] + w[2] p[stride] + w[3] p[stride + 1] in single precision, in that order; w
// holds the weights of (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1).
void BilerpHalves4(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);

// The bicubic sums over a 4 x 4 block: with p = planes[c] + offset, out[c] = (float) of
// the double sum, from 0, over rows j then columns i of w[4 j + i] x p[j stride + i].
void BicubicHalves4(const half* const* planes, std::size_t offset, std::size_t stride, const double* w, float* out);

#if defined(__x86_64__)
// The same sums with SSE (any x86-64) and with F16C conversions, which may run only where
// CpuHasF16C() holds.
void BilerpHalves4SSE(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);
void BilerpHalves4F16C(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);
void BicubicHalves4SSE(const half* const* planes, std::size_t offset, std::size_t stride, const double* w,
                       float* out);
void BicubicHalves4F16C(const half* const* planes, std::size_t offset, std::size_t stride, const double* w,
                        float* out);
#endif

// Whether the processor and the system run F16C instructions; false off x86-64.
bool CpuHasF16C();

// The forms of the kernels this processor runs best, chosen on first use (so that no
// order of static initialisation can see them unset).
struct HalfKernels {
  void (*bilerp)(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out);
  void (*bicubic)(const half* const* planes, std::size_t offset, std::size_t stride, const double* w, float* out);
};
const HalfKernels& ChooseHalfKernels();
inline const HalfKernels& FastHalfKernels() {
  static const HalfKernels& kernels = ChooseHalfKernels();
  return kernels;
}
