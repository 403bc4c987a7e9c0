// 4x4 matrix products per second, chained as a scene hierarchy composes them.
#include <benchmark/benchmark.h>

#include "math/matrix4.h"

namespace {

// The product is written back into its own left operand, so each iteration depends on the one
// before. Unit scales keep it from growing geometrically.
void BM_Matrix4Multiply(benchmark::State& state) {
  Matrix4 a, b, out;
  a.compose_euler(Vector3(0.3f, 0.7f, -0.2f), Vector3(1.0f, 1.0f, 1.0f), Vector3(1, 2, 3));
  b.compose_euler(Vector3(-0.1f, 0.2f, 0.9f), Vector3(1.0f, 1.0f, 1.0f), Vector3(-1, 0, 2));
  out = a;
  for (auto _ : state) {
    out.multiply(&out, b);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4Multiply);

void BM_Matrix4Invert(benchmark::State& state) {
  Matrix4 a;
  a.compose_euler(Vector3(0.3f, 0.7f, -0.2f), Vector3(2.0f, 1.0f, 0.5f), Vector3(1, 2, 3));
  for (auto _ : state) {
    // Inverting in place swaps between the matrix and its inverse, up to rounding. Scales 2, 1 and
    // 0.5 multiply to 1, so the determinant stays near 1.
    a.invert();
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4Invert);

}  // namespace
