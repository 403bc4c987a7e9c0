// Vertex programs as machine code: a program translated once into an x86-64 AVX2 routine
// that runs eight vertices at once in the interpreter's structure-of-arrays lanes, with the
// interpreter's IEEE operations in its order, so that every output is the interpreter's bit
// for bit (NaN payloads, signed zeros and denormals included). The instructions whose values
// come from the maths library call the interpreter's own per-lane functions.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9::shader {
struct Translated;
}

namespace platform::d3d9::jit {

class CompiledVertices {
 public:
  using Function = void (*)(const float (*constants)[4], shader::VertexLanes& io);
  virtual ~CompiledVertices() = default;
  void run(const float (*constants)[4], shader::VertexLanes& io) const { function_(constants, io); }
  size_t code_bytes() const { return code_bytes_; }

 protected:
  Function function_ = nullptr;
  size_t code_bytes_ = 0;
};

// The program's routine, or null where the interpreter keeps it: pixel programs,
// instructions the compiler does not translate, a CPU without AVX2.
std::unique_ptr<CompiledVertices> compile_vertex_program(const shader::Translated& code);

}  // namespace platform::d3d9::jit
