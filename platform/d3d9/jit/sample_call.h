// The texture read of a sample step as compiled routines call it: the interpreter's sample
// step, built for AVX2, storing into the routine's local registers.
#pragma once

#include "platform/d3d9/shader/program_form.h"

namespace platform::d3d9::jit {

void sample_call(const shader::PixelContext& pixel, const shader::Step& step, const shader::Lanes4* coord,
                 float* regs);

}  // namespace platform::d3d9::jit
