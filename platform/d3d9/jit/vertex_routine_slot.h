// A vertex program's compiled routine: compiled at the program's first run (it depends on
// the program alone) and kept as long as the program.
#pragma once

#include <memory>
#include <mutex>

#include "platform/d3d9/jit/vertex_routine.h"

namespace platform::d3d9::jit {

class VertexRoutineSlot {
 public:
  explicit VertexRoutineSlot(const shader::Translated& code) : code_(code) {}

  // Null where the interpreter runs the program: routines switched off, or the program not
  // compiled (compile_vertex_program).
  const CompiledVertices* routine();

 private:
  const shader::Translated& code_;
  std::once_flag once_;
  std::unique_ptr<CompiledVertices> routine_;
};

}  // namespace platform::d3d9::jit
