// Colour and value corrections per second, as the texture layer and the shader apply them
// to every sample: all settings active (brightness, contrast, hue, saturation, gamma,
// invert) and the corrector at its defaults (every step skipped). items_per_second is
// corrected samples per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/SimpleColourCorrector.h"

namespace {

std::vector<float> samples() {
  std::vector<float> v(3 * 4096);
  unsigned h = 12345;
  for (float& x : v) {
    h = h * 1664525u + 1013904223u;
    x = static_cast<float>(h >> 8) / static_cast<float>(1u << 24) * 1.5f - 0.25f;
  }
  return v;
}

SimpleColourCorrector::Correction allActive() {
  return SimpleColourCorrector::Correction::From(0.9, 1.2, 0.7, 0.8, 2.2, true);
}

void colour(benchmark::State& state, SimpleColourCorrector::Correction c) {
  const std::vector<float> in = samples();
  std::vector<float> out(in.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < in.size(); i += 3) {
      float r = in[i], g = in[i + 1], b = in[i + 2];
      c.Colour(r, g, b);
      out[i] = r, out[i + 1] = g, out[i + 2] = b;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size() / 3));
}

void value(benchmark::State& state, SimpleColourCorrector::Correction c) {
  const std::vector<float> in = samples();
  std::vector<float> out(in.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = c.Value(in[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
}

BENCHMARK_CAPTURE(colour, active, allActive());
BENCHMARK_CAPTURE(colour, defaults, SimpleColourCorrector::Correction{});
BENCHMARK_CAPTURE(value, active, allActive());
BENCHMARK_CAPTURE(value, defaults, SimpleColourCorrector::Correction{});

}  // namespace

BENCHMARK_MAIN();
