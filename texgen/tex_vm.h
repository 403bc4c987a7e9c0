// The per-texel interpreter of texture programs: 32 registers, 129 parameter and stack
// slots, the result history and the opcode handlers.
#pragma once

#include <cstdint>

#include "math/noise.h"
#include "texgen/tex_program.h"

struct Bitmap;

// Four 32-bit components: normally floats; a bitmap handle or a flag word is kept as its
// bits and never converted.
struct alignas(16) TexCell {
  float v[4];
};

// Where one operand of a decoded instruction comes from.
enum TexOperandSource : uint8_t { SOURCE_REGISTER, SOURCE_SLOT, SOURCE_BASED_SLOT, SOURCE_FLAG };
struct TexOperand {
  uint8_t source;
  uint8_t index;  // register, slot, offset from the base, or the flag's slot
  uint8_t mask;   // the flag's bits
};

// A program is decoded once per run of programs; an opcode byte and its operands become
// one instruction.
struct TexInstruction {
  uint8_t op;  // TEXOP_INVALID when the bytes leave the interpreter's tables or are cut off
  uint8_t operand_count;
  uint8_t produces;
  TexOperand operands[4];
};
constexpr uint8_t TEXOP_INVALID = 0xFF;

// Decodes `code` into `out` (room for code.size instructions) and returns the count. An
// opcode past the handler table, a register past the registers, a slot past the slots or
// an instruction cut off by the program's end decodes as one invalid instruction, which
// faults when it runs, and ends the decoding.
uint32_t decode_tex_program(const TexProgram& code, TexInstruction* out);

struct TexVM {
  const TexInstruction* program;
  const TexInstruction* ip;
  const TexInstruction* loop_ip;
  TexCell registers[TEXVM_REGISTER_COUNT];
  TexCell slots[TEXVM_SLOT_COUNT];
  TexCell result;
  TexCell output;
  TexCell operands[4];
  uint32_t sp;
  int32_t loop_counter;
  uint32_t base;
  uint8_t running;
  // Set when a program left the interpreter's limits (an opcode, register, slot or jump
  // outside its table, or a run past the program's end); the run stops there.
  uint8_t fault;
  const TexInstruction* program_end;
  Noise noise;

  // Every field starts at zero, so nothing is read undefined.
  TexVM();

  void load_parameters(const uint8_t* block, uint32_t count, const uint8_t* kinds);
  // Runs a program to its return (or a failed kill_if_less, or a fault).
  void execute(const TexInstruction* code, uint32_t count);
  void execute(const TexProgram& code);
  void execute();
  void fetch_operands(const TexInstruction& instruction);
  // Bilinear lookup into result: wraps a negative coordinate once, clamps the neighbours
  // at the last column and row.
  void sample_bilinear(const Bitmap* bitmap, float u, float v);
  void stop_with_fault();

  static void op_distance_point(TexVM& vm);
  static void op_distance_segment(TexVM& vm);
  static void op_random(TexVM& vm);
  static void op_tiled_noise(TexVM& vm);
  static void op_saturate(TexVM& vm);
  static void op_add(TexVM& vm);
  static void op_sub(TexVM& vm);
  static void op_mul(TexVM& vm);
  static void op_div(TexVM& vm);
  static void op_return(TexVM& vm);
  static void op_pow(TexVM& vm);
  static void op_kill_if_less(TexVM& vm);
  static void op_abs(TexVM& vm);
  static void op_noise_setup(TexVM& vm);
  static void op_seed(TexVM& vm);
  static void op_push(TexVM& vm);
  static void op_loop_begin(TexVM& vm);
  static void op_loop_end(TexVM& vm);
  static void op_pop(TexVM& vm);
  static void op_base_reset(TexVM& vm);
  static void op_min(TexVM& vm);
  static void op_max(TexVM& vm);
  static void op_base_next(TexVM& vm);
  static void op_step(TexVM& vm);
  static void op_sample_point(TexVM& vm);
  static void op_normalize(TexVM& vm);
  static void op_dot(TexVM& vm);
  static void op_rotate(TexVM& vm);
  static void op_lerp(TexVM& vm);
  static void op_push_image_copy(TexVM& vm);
  static void op_to_spherical(TexVM& vm);
  static void op_from_spherical(TexVM& vm);
  static void op_sample_wrap(TexVM& vm);
  static void op_sample_clamp(TexVM& vm);
};

using TexOpHandler = void (*)(TexVM& vm);
extern const TexOpHandler g_texop_handlers[TEXOP_COUNT];

// A cell's first component as stored bits, and a cell of one word in all components.
uint32_t cell_word(const TexCell& c);
TexCell word_cell(uint32_t word);
TexCell splat(float f);

// The bitmap a cell's first component names (a handle), or null.
const Bitmap* cell_bitmap(const TexCell& c);
