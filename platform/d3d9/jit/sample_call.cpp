#include "platform/d3d9/jit/sample_call.h"

#include "platform/d3d9/shader/step_lanes.h"

namespace platform::d3d9::jit {

// Only routines call it, and they are built for AVX2 CPUs alone.
__attribute__((target("avx2"))) void sample_call(const shader::PixelContext& pixel, const shader::Step& step,
                                                 const shader::Lanes4* coord, float* regs) {
  v8f r[4];
  shader::sample_step_lanes(pixel, step, coord, r);
  shader::store_step(regs, step, step.mask, r);
}

}  // namespace platform::d3d9::jit
