/*
 * Blends a 2x2 or 4x4 block of half samples into one float for each of four channels, and picks
 * the set of such kernels that suits the processor.
 */
#include "core/HalfKernels.h"

// Weights run top left, top right, bottom left, bottom right. Offset 130 with stride 64 reads
// samples 130, 131, 194 and 195.
void BilerpHalves4(const half* const* planes, std::size_t offset, std::size_t stride, const float* w, float* out) {
  for (int c = 0; c < 4; ++c) {
    const half* p = planes[c] + offset;
    const float t00 = p[0], t10 = p[1], t01 = p[stride], t11 = p[stride + 1];
    out[c] = w[1] * t10 + w[0] * t00 + w[2] * t01 + w[3] * t11;
  }
}

void BicubicHalves4(const half* const* planes, std::size_t offset, std::size_t stride, const double* w, float* out) {
  for (int c = 0; c < 4; ++c) {
    // Summed in double and rounded to float once, at the end.
    double sum = 0.0;
    for (std::size_t j = 0; j < 4; ++j)
      for (std::size_t i = 0; i < 4; ++i)
        sum += w[4 * j + i] * static_cast<double>(static_cast<float>(planes[c][offset + j * stride + i]));
    out[c] = static_cast<float>(sum);
  }
}

#if !defined(__x86_64__)
bool CpuHasF16C() { return false; }
#endif

// The static is initialised on the first call, thread-safely, so the processor is tested once.
const HalfKernels& ChooseHalfKernels() {
#if defined(__x86_64__)
  static const HalfKernels kernels = CpuHasF16C() ? HalfKernels{BilerpHalves4F16C, BicubicHalves4F16C}
                                                  : HalfKernels{BilerpHalves4SSE, BicubicHalves4SSE};
#else
  static const HalfKernels kernels{BilerpHalves4, BicubicHalves4};
#endif
  return kernels;
}
