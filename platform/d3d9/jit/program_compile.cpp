// Which routine a run takes: the one prepared for the context's sampler states, else the
// program's general routine, else none (the interpreter).
#include "platform/d3d9/jit/routine_cache.h"
#include "platform/d3d9/jit/routine_switch.h"
#include "platform/d3d9/shader/program_form.h"

namespace platform::d3d9::shader {

const jit::CompiledPixels* Program::compiled_pixels(const PixelContext& context) const {
  if (code_->info.kind != Kind::Pixel || !jit::compiled_routines_enabled()) return nullptr;
  if (context.prepared_program == this && context.prepared_routine) return context.prepared_routine;
  return routines_->general();
}

void Program::prepare_pixels(PixelContext& context) const {
  context.prepared_program = this;
  context.prepared_routine = nullptr;
  if (code_->info.kind == Kind::Pixel && jit::compiled_routines_enabled())
    context.prepared_routine = routines_->for_reads(context);
}

}  // namespace platform::d3d9::shader
