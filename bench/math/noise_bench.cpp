// Noise and fractal-sum evaluations per second. Inputs walk along a line so that
// successive lookups hit different lattice cells, as effect times and texels do.
#include <benchmark/benchmark.h>

#include <memory>

#include "math/noise.h"

namespace {

// Builds a Noise seeded with 1 and sets the fractal parameters after init. The benchmarks differ
// only in the octave count they pass and the method they call.
std::unique_ptr<Noise> make_noise(uint32_t octaves) {
  auto n = std::make_unique<Noise>();
  n->init(1);
  n->persistence = 2.0f;
  n->frequency = 2.0f;
  n->octaves = octaves;
  return n;
}

void BM_Noise1(benchmark::State& state) {
  const auto n = make_noise(1);
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n->noise1(x));
    x += 0.37f;
    // Restarting after about 2,700 steps keeps x in a bounded range, however many iterations the
    // library chooses to run.
    if (x > 1000.0f) x = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise1);

void BM_Noise2(benchmark::State& state) {
  const auto n = make_noise(1);
  float v[2] = {0.0f, 0.5f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(n->noise2(v));
    v[0] += 0.37f;
    v[1] += 0.11f;
    // Both coordinates restart together, and the test on v[0] is enough because v[1] advances more
    // slowly.
    if (v[0] > 1000.0f) v[0] = v[1] = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise2);

void BM_Fbm1(benchmark::State& state) {
  const auto n = make_noise(static_cast<uint32_t>(state.range(0)));
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n->fbm1(x));
    x += 0.37f;
    if (x > 1000.0f) x = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
// Registers two runs, which reach make_noise through state.range(0) as 4 and then 8 octaves.
BENCHMARK(BM_Fbm1)->Arg(4)->Arg(8);

void BM_Fbm2(benchmark::State& state) {
  const auto n = make_noise(static_cast<uint32_t>(state.range(0)));
  float x = 0.0f, y = 0.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n->fbm2(x, y));
    x += 0.37f;
    y += 0.11f;
    if (x > 1000.0f) x = y = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fbm2)->Arg(4)->Arg(8);

void BM_NoiseInit(benchmark::State& state) {
  auto n = std::make_unique<Noise>();
  uint32_t seed = 0;
  for (auto _ : state) {
    // A new seed each time makes every iteration a different initialisation, and passing p[0] on
    // makes part of the result observable.
    n->init(seed++);
    benchmark::DoNotOptimize(n->p[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoiseInit);

}  // namespace
