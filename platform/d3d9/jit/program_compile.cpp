// A program's routine is compiled once, at the first run that may use it; the program owns it.
#include "platform/d3d9/jit/compiled_pixels.h"
#include "platform/d3d9/jit/routine_switch.h"
#include "platform/d3d9/shader/program_form.h"

namespace platform::d3d9::shader {

const jit::CompiledPixels* Program::compiled_pixels() const {
  if (code_->info.kind != Kind::Pixel || !jit::compiled_routines_enabled()) return nullptr;
  std::call_once(compile_once_, [this] { compiled_ = jit::compile_pixel_program(*code_); });
  return compiled_.get();
}

}  // namespace platform::d3d9::shader
