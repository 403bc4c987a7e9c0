/*
 * Hands out a vertex program's routine, compiling it under a once flag so that concurrent callers
 * share one result.
 */
#include "platform/d3d9/jit/vertex_routine_slot.h"

#include "platform/d3d9/jit/routine_switch.h"

namespace platform::d3d9::jit {

const CompiledVertices* VertexRoutineSlot::routine() {
  if (!compiled_routines_enabled()) return nullptr;
  std::call_once(once_, [this] { routine_ = compile_vertex_program(code_); });
  return routine_.get();
}

}  // namespace platform::d3d9::jit
