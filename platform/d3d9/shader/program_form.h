// The translated form of a shader program: a flat list of simple operations on lane
// registers, produced once by the translator and run by the interpreter.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9::shader {

enum class Op : uint8_t {
  Mov, MovAddress, Add, Sub, Mad, Mul, Rcp, Rsq, Dp3, Dp4, Dp2add, Min, Max, Slt, Sge,
  Exp, Expp, Log, Logp, Lit, Dst, Lrp, Frc, Pow, Crs, Abs, Nrm, Sincos, Cnd, Cmp,
  Bem,        // dst.rg = s0.rg + bump matrix of stage * s1.rg
  Sample,     // dst = texture(stage) at s0
  Kill,       // discard lanes where a component of s0 in dst.mask is negative
  Luminance,  // dst.rgb *= s0.b * lscale(stage) + loffset(stage)
  Reflect,    // dst.xyz = reflection of the eye vector s1 about the normal s0
  DepthDiv,   // depth = s0.x / s0.y (1 where s0.y is 0)
  PhaseAlpha, // alpha of every temporary is lost at the ps_1_4 phase marker
};

// Sources an operation reads (src[0] .. src[n - 1]).
constexpr int source_count(Op op) {
  switch (op) {
    case Op::PhaseAlpha: return 0;
    case Op::Mad: case Op::Lrp: case Op::Cnd: case Op::Cmp: case Op::Dp2add: return 3;
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Dp3: case Op::Dp4: case Op::Min: case Op::Max:
    case Op::Slt: case Op::Sge: case Op::Dst: case Op::Pow: case Op::Crs: case Op::Bem: case Op::Reflect:
      return 2;
    default: return 1;
  }
}

// Where a source reads from.
enum class File : uint8_t {
  Reg,        // interpreter-local registers (temporaries, ps_1_x texture registers, outputs, scratch)
  Input,      // vertex inputs v0-v15 / pixel colours v0-v1
  Texcoord,   // interpolated pixel texture coordinates
  Const,      // device constant registers
  Immediate,  // def constants of the program
};

enum class SampleMode : uint8_t { Plain, Project, Bias, StageProjected };

// Interpreter-local register layout.
constexpr int kRegTemp = 0;         // r0-r11
constexpr int kRegTexture = 12;     // ps_1_1-1_3 t0-t3 as written by texture instructions
constexpr int kRegScratch = 16;     // three scratch registers of texture-address sequences
constexpr int kRegCoissue = 19;     // result of the first half of a co-issued pair
constexpr int kRegPosition = 20;    // oPos
constexpr int kRegFog = 21;         // oFog
constexpr int kRegPointSize = 22;   // oPts
constexpr int kRegColorOut = 23;    // oD0, oD1
constexpr int kRegTexcoordOut = 25; // oT0-oT7
constexpr int kRegPixelColor = 33;  // oC0
constexpr int kRegPixelDepth = 34;  // oDepth (x)
constexpr int kRegCount = 35;

struct Source {
  File file = File::Reg;
  bool relative = false;         // index + a0.x (vertex constants)
  bool clamp_unit = false;       // ps_1_x constants read clamped to -1..1
  uint8_t modifier = 0;          // tokens::SourceModifier
  uint8_t swizzle[4] = {0, 1, 2, 3};
  int16_t index = 0;
};

struct Destination {
  bool address = false;  // a0
  bool saturate = false;
  bool clamp_ps1 = false;  // ps_1_x registers hold -8..8
  uint8_t mask = 0xF;
  int16_t index = 0;      // local register
  float scale = 1.0f;     // result shift
};

struct Instruction {
  Op op = Op::Mov;
  uint8_t stage = 0;  // texture stage / sampler, bump-matrix stage
  SampleMode sample_mode = SampleMode::Plain;
  Destination dst;
  Source src[3];
};

// The run form: each instruction of the common kinds pre-decoded once into a step whose
// operands are resolved to float offsets, so the interpreter loop only loads, computes and
// stores. Other instructions run through the general interpreter (StepKind::General).
enum class StepKind : uint8_t {
  General, Mov, Add, Sub, Mul, Mad, Min, Max, Slt, Sge, Abs, Lrp, Cnd, Cmp, Dp3, Dp4, Dp2add, Rcp, Rsq,
  Sample,
};

// Operand bases of the run form.
enum Base : uint8_t { kBaseReg, kBaseInput, kBaseTexcoord, kBaseConst, kBaseImmediate, kBaseCount };

struct Operand {
  uint8_t base = kBaseReg;
  bool scalar = false;      // a four-float register (constant) whose components are broadcast
  bool clamp_unit = false;  // ps_1_x constants read clamped to -1..1
  uint8_t modifier = 0;     // tokens::SourceModifier (never _dz / _dw)
  uint16_t offset[4] = {};  // float offset of each swizzled component from the base
};

// How a step's result is stored: times the scale, then clamped as the destination asks.
enum class WriteMode : uint8_t { Scale, Saturate, ClampPs1 };

struct Step {
  StepKind kind = StepKind::General;
  uint8_t mask = 0xF;
  WriteMode write = WriteMode::Scale;
  uint8_t stage = 0;
  SampleMode sample_mode = SampleMode::Plain;
  bool coord_in_place = false;  // Sample: the coordinates are a register read as it is
  uint16_t instruction = 0;     // index into Translated::code
  uint16_t dst = 0;             // float offset of the destination in the local registers
  float scale = 1.0f;
  Operand src[3];
};

struct Translated {
  ProgramInfo info;
  std::vector<Instruction> code;
  std::vector<float> immediates;        // 4 floats per def constant
  std::vector<int16_t> defined_const;   // per device constant: immediate index or -1
  int const_count = 0;                  // device constant registers the model reads
  uint64_t regs_used = 0;               // bit n: local register n is read or written
  // Run form (built by plan_steps).
  std::vector<Step> steps;
  uint64_t regs_preset = 0;  // local registers read before the program writes all they need
};

// Builds the run form of a translated program and what each run must preset.
void plan_steps(Translated& code);

// A source as the run form reads it (not for relative reads or _dz / _dw sources).
Operand operand_of(const Source& s);

}  // namespace platform::d3d9::shader
