// The parts of a run-form step that the interpreter and compiled routines share: storing a
// result into the local registers and reading a texture for a sample step. Both use the
// same IEEE operations in the same order, so every path gives the same bits.
#pragma once

#include <emmintrin.h>

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/shader/level_read.h"
#include "platform/d3d9/shader/program_form.h"

// The interpreter loop is compiled for the baseline and for AVX2, and the loader picks one
// for the CPU. Both use the same IEEE operations in the same order (no fused multiply-add),
// so results are the same bit for bit. Its helpers are inlined into each copy.
#if defined(__clang__)  // clang's builds (the fuzzers) take the baseline alone
#define QV_SHADER_CLONES
#else
#define QV_SHADER_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#define QV_SHADER_INLINE inline __attribute__((always_inline))

namespace platform::d3d9::shader {

// Components `mask` of a step's result into the local registers `regs`: times the scale,
// clamped as the destination asks.
QV_SHADER_INLINE void store_step(float* regs, const Step& st, unsigned mask, const v8f* r) {
  float* to = regs + st.dst;
  const v8f scale = splat(st.scale);
  v8f low = splat(0.0f), high = splat(1.0f);
  if (st.write == WriteMode::Scale) {
    for (int c = 0; c < 4; ++c)
      if (mask & (1u << c)) store8(to + c * kLanes, r[c] * scale);
    return;
  }
  if (st.write == WriteMode::ClampPs1) {
    low = splat(-8.0f);
    high = splat(8.0f);
  }
  for (int c = 0; c < 4; ++c) {
    if (!(mask & (1u << c))) continue;
    v8f v = r[c] * scale;
    v = v > low ? v : low;
    store8(to + c * kLanes, v < high ? v : high);
  }
}

// The texture read of a sample step at `coord` (the source operand as read): divided by
// the projection component where the mode or the stage asks, then sampled inline from one
// level or through the device's sampler with the quad's derivatives.
QV_SHADER_INLINE void sample_step_lanes(const PixelContext& pixel, const Step& st, const Lanes4* coord, v8f r[4]) {
  int divisor = -1;
  if (st.sample_mode == SampleMode::Project) divisor = 3;
  if (st.sample_mode == SampleMode::StageProjected && pixel.stage[st.stage].projected)
    divisor = pixel.stage[st.stage].projected_component & 3;
  Lanes4 local;
  if (divisor >= 0) {
    local = *coord;
    for (int l = 0; l < kLanes; ++l) {
      float w = local.c[divisor][l];
      for (int c = 0; c < 3; ++c)
        if (c != divisor) local.c[c][l] /= w;
    }
    coord = &local;
  }
  if (!pixel.sampler) {
    r[0] = r[1] = r[2] = splat(0.0f);
    r[3] = splat(1.0f);
    return;
  }
  if ((pixel.one_level & (1u << st.stage)) && st.sample_mode != SampleMode::Bias) {
    const LevelRead& read = pixel.levels[st.stage];
    sample8(read.level, read.linear, read.srgb, load8(coord->c[0]), load8(coord->c[1]), r);
    return;
  }
  SampleRequest request;
  request.sampler = st.stage;
  request.coord = coord;
  // Derivatives across each 2 x 2 quad (lanes 4q + 0, 1 the top row), when the sampler uses them.
  alignas(32) float ddx[2][kLanes], ddy[2][kLanes];
  if (pixel.derivatives & (1u << st.stage)) {
    for (int c = 0; c < 2; ++c) {
      const v8f v = load8(coord->c[c]);
      store8(ddx[c], __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7) -
                         __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6));
      store8(ddy[c], __builtin_shufflevector(v, v, 2, 3, 2, 3, 6, 7, 6, 7) -
                         __builtin_shufflevector(v, v, 0, 1, 0, 1, 4, 5, 4, 5));
    }
    request.ddx = ddx;
    request.ddy = ddy;
  }
  request.lod_bias = st.sample_mode == SampleMode::Bias ? coord->c[3] : nullptr;
  request.lanes = kAllLanes;  // helper lanes matter too: later dependent reads take derivatives
  Lanes4 out;
  pixel.sampler->sample(request, &out);
  for (int c = 0; c < 4; ++c) r[c] = load8(out.c[c]);
}

}  // namespace platform::d3d9::shader
