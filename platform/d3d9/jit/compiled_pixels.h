// Pixel programs as machine code: the run form of a program translated once into an x86-64
// AVX2 routine that does what the interpreter's run_steps does, in the same IEEE operations
// and order, so its results are the interpreter's bit for bit. It leaves out multiplications
// by one: they change nothing but a signalling NaN's quiet bit, which no output keeps (each
// output is clamped, and NaN clamps to the lower bound). Texture reads are made by
// the routine's own code where its key of texture reads says so, else by the interpreter's
// own sample step.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9::shader {
struct Translated;
}

namespace platform::d3d9::jit {

struct TextureReads;

class CompiledPixels {
 public:
  using Function = void (*)(const shader::PixelContext& context, shader::PixelLanes& io);
  virtual ~CompiledPixels() = default;
  void run(const shader::PixelContext& context, shader::PixelLanes& io) const { function_(context, io); }
  size_t code_bytes() const { return code_bytes_; }

 protected:
  Function function_ = nullptr;
  size_t code_bytes_ = 0;
};

// The program's routine for the given texture reads (null: every read through the sample
// step), or null where the interpreter keeps it: vertex programs, steps the compiler does
// not translate (the general interpreter's instructions), a CPU without AVX2.
std::unique_ptr<CompiledPixels> compile_pixel_program(const shader::Translated& code, const TextureReads* reads);

}  // namespace platform::d3d9::jit
