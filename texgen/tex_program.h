// The bytecode of the per-texel texture programs: opcodes, operand modes, registers and
// parameter kinds.
#pragma once

#include <cstdint>

// A program: its bytes, each opcode followed by its operands; it ends with `return`.
struct TexProgram {
  const uint8_t* code;
  uint32_t size;
};

enum TexOp : uint8_t {
  TEXOP_DISTANCE_POINT = 0,
  TEXOP_DISTANCE_SEGMENT = 1,
  TEXOP_RANDOM = 2,
  TEXOP_TILED_NOISE = 3,
  TEXOP_SATURATE = 4,
  TEXOP_ADD = 5,
  TEXOP_SUB = 6,
  TEXOP_MUL = 7,
  TEXOP_DIV = 8,
  TEXOP_RETURN = 9,
  TEXOP_POW = 10,
  TEXOP_KILL_IF_LESS = 11,
  TEXOP_ABS = 12,
  TEXOP_NOISE_SETUP = 13,
  TEXOP_SEED = 14,
  TEXOP_PUSH = 15,
  TEXOP_LOOP_BEGIN = 16,
  TEXOP_LOOP_END = 17,
  TEXOP_POP = 18,
  TEXOP_BASE_RESET = 19,
  TEXOP_MIN = 20,
  TEXOP_MAX = 21,
  TEXOP_BASE_NEXT = 22,
  TEXOP_STEP = 23,
  TEXOP_SAMPLE_POINT = 24,
  TEXOP_NORMALIZE = 25,
  TEXOP_DOT = 26,
  TEXOP_ROTATE = 27,
  TEXOP_LERP = 28,
  TEXOP_PUSH_IMAGE_COPY = 29,
  TEXOP_TO_SPHERICAL = 30,
  TEXOP_FROM_SPHERICAL = 31,
  TEXOP_SAMPLE_WRAP = 32,
  TEXOP_SAMPLE_CLAMP = 33,
};
constexpr uint32_t TEXOP_COUNT = 34;

// Operands by opcode, and whether the opcode writes the result.
extern const uint8_t g_texop_operand_count[TEXOP_COUNT];
extern const uint8_t g_texop_produces[TEXOP_COUNT];

// Operand mode bytes; any other value names a register.
constexpr uint8_t OPERAND_SLOT = 0;
constexpr uint8_t OPERAND_BASED_SLOT = 9;
constexpr uint8_t OPERAND_FLAG = 20;

constexpr uint32_t TEXVM_REGISTER_COUNT = 32;
constexpr uint32_t TEXVM_SLOT_COUNT = 129;

constexpr uint8_t REG_PIXEL = 1;
constexpr uint8_t REG_R1 = 2;
constexpr uint8_t REG_ZERO = 3;
constexpr uint8_t REG_ONE = 4;
constexpr uint8_t REG_HALF = 5;
constexpr uint8_t REG_QUARTER = 6;
constexpr uint8_t REG_WIDTH = 7;
constexpr uint8_t REG_HEIGHT = 8;
constexpr uint8_t REG_R2 = 10;
constexpr uint8_t REG_R3 = 11;
constexpr uint8_t REG_UV = 12;
constexpr uint8_t REG_U = 13;
constexpr uint8_t REG_V = 14;
constexpr uint8_t REG_IMAGE = 21;
constexpr uint8_t REG_PI = 22;

// How load_parameters turns a field of the parameter block into a slot.
enum ParamKind : uint8_t {
  PARAM_RAW = 0,
  PARAM_COLOUR = 1,
  PARAM_INT = 2,
  PARAM_POINTER = 3,
  PARAM_VECTOR3 = 4,
  PARAM_FLAGS = 5,
};

// Whether every run of the program gives a texel's output from that texel and the state
// the setup left alone: it draws no random numbers, reseeds nothing, copies no image,
// reads no result, stack slot, loop or base state before this run has written it, does
// not read the image handle, and leaves the stack as it found it. Such a program may
// run over the texels in any order, and on several threads.
bool tex_program_is_texel_independent(const TexProgram& program);
