/*
 * Scans a texture program's bytes once, without running it, to decide whether its texels can be
 * computed independently of each other. The scan follows results produced, stack depth, loop
 * nesting and the base, and answers false as soon as a run might read something an earlier run
 * left behind, or when the bytes are cut off.
 */
#include "texgen/tex_program.h"

bool tex_program_is_texel_independent(const TexProgram& program) {
  const uint8_t* ip = program.code;
  const uint8_t* end = program.code + program.size;
  uint32_t produced = 0;  // producing opcodes so far this run, counted up to 3
  int depth = 0;          // pushes minus pops this run
  int loop_depth = -1;    // depth at the open loop_begin
  bool base_set = false;
  while (ip < end) {
    const uint8_t op = *ip++;
    if (op >= TEXOP_COUNT) return false;
    for (uint32_t i = 0; i < g_texop_operand_count[op]; ++i) {
      if (ip >= end) return false;
      const uint8_t mode = *ip++;
      if (mode == OPERAND_SLOT || mode == OPERAND_BASED_SLOT) {
        if (mode == OPERAND_BASED_SLOT && !base_set) return false;
        if (ip++ >= end) return false;
      } else if (mode == OPERAND_FLAG) {
        if (end - ip < 2) return false;
        ip += 2;
      } else if (mode == REG_R1 || mode == REG_R2 || mode == REG_R3) {
        // After two producing opcodes REG_R1 and REG_R2 pass, but REG_R3 would still reach back to
        // a result from before this run.
        const uint32_t needed = mode == REG_R1 ? 1 : mode == REG_R2 ? 2 : 3;
        if (produced < needed) return false;
      } else if (mode == REG_IMAGE || mode >= TEXVM_REGISTER_COUNT) {
        return false;
      }
    }
    switch (op) {
      case TEXOP_RANDOM:
      case TEXOP_SEED:
      case TEXOP_NOISE_SETUP:
      case TEXOP_PUSH_IMAGE_COPY:
        return false;
      case TEXOP_RETURN:
        // An unbalanced stack would carry over into the next texel's run.
        return produced > 0 && depth == 0 && loop_depth < 0;
      case TEXOP_PUSH:
        ++depth;
        break;
      case TEXOP_POP:
        if (depth == 0) return false;
        --depth;
        break;
      case TEXOP_BASE_RESET:
        base_set = true;
        break;
      case TEXOP_BASE_NEXT:
        if (!base_set) return false;
        break;
      case TEXOP_LOOP_BEGIN:
        if (loop_depth >= 0) return false;
        loop_depth = depth;
        break;
      case TEXOP_LOOP_END:
        // The body is scanned once but may repeat, so its pushes and pops must cancel out. Without
        // an open loop the -1 never matches, as depth stays at or above 0.
        if (loop_depth != depth) return false;
        loop_depth = -1;
        break;
      case TEXOP_KILL_IF_LESS:
        // A stopped run writes 0, which depends on nothing; the stack must still balance.
        if (depth != 0) return false;
        break;
      default:
        break;
    }
    if (g_texop_produces[op] && produced < 3) ++produced;
  }
  return false;
}
