// The built-in programs decode into the steps they are meant to run, keep the
// interpreter's limits, and are shared between threads only where that is safe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program_steps.h"
#include "texgen/tex_programs.h"
#include "texgen/tex_vm.h"
#include "texgen/texgen_types.h"

namespace {

const char* const kOpNames[TEXOP_COUNT] = {
    "distance_point", "distance_segment", "random",       "tiled_noise", "saturate",    "add",
    "sub",            "mul",              "div",          "return",      "pow",         "kill_if_less",
    "abs",            "noise_setup",      "seed",         "push",        "loop_begin",  "loop_end",
    "pop",            "base_reset",       "min",          "max",         "base_next",   "step",
    "sample_point",   "normalize",        "dot",          "rotate",      "lerp",        "push_image_copy",
    "to_spherical",   "from_spherical",   "sample_wrap",  "sample_clamp",
};

std::string register_name(uint8_t r) {
  switch (r) {
    case REG_PIXEL: return "pixel";
    case REG_R1: return "r1";
    case REG_ZERO: return "zero";
    case REG_ONE: return "one";
    case REG_HALF: return "half";
    case REG_QUARTER: return "quarter";
    case REG_WIDTH: return "width";
    case REG_HEIGHT: return "height";
    case REG_R2: return "r2";
    case REG_R3: return "r3";
    case REG_UV: return "uv";
    case REG_U: return "u";
    case REG_V: return "v";
    case REG_IMAGE: return "image";
    case REG_PI: return "pi";
    default: return "reg" + std::to_string(r);
  }
}

// One line per instruction, operands as slots pN, based slots b[N], flags and registers.
std::vector<std::string> disassemble(const TexProgram& p) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < p.size) {
    const uint8_t op = p.code[i++];
    if (op >= TEXOP_COUNT) {
      lines.push_back("bad opcode " + std::to_string(op));
      break;
    }
    std::string line = kOpNames[op];
    for (uint32_t k = 0; k < g_texop_operand_count[op]; ++k) {
      line += k == 0 ? " " : ", ";
      const uint8_t mode = p.code[i++];
      if (mode == OPERAND_SLOT) {
        line += 'p';  // appended apart: GCC 12 warns falsely on "p" + std::string
        line += std::to_string(p.code[i++]);
      } else if (mode == OPERAND_BASED_SLOT) {
        line += "b[" + std::to_string(p.code[i++]) + "]";
      } else if (mode == OPERAND_FLAG) {
        char flag[32];
        std::snprintf(flag, sizeof flag, "flag(p%u & 0x%x)", p.code[i], p.code[i + 1]);
        i += 2;
        line += flag;
      } else {
        line += register_name(mode);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(BuiltInPrograms, DecodeIntoTheirSteps) {
  const auto& expected = expected_program_steps();
  ASSERT_EQ(expected.size(), TEXPROG_BUILTIN_COUNT);
  for (const NamedTexProgram& named : g_builtin_tex_programs) {
    SCOPED_TRACE(named.name);
    auto steps = expected.find(named.name);
    ASSERT_NE(steps, expected.end());
    EXPECT_EQ(disassemble(*named.program), steps->second);
    ASSERT_GT(named.program->size, 0u);
    EXPECT_EQ(named.program->code[named.program->size - 1], TEXOP_RETURN) << "ends with return";
  }
}

// Every pixel program but the dots' (which draws random numbers per texel) leaves no trace
// from one texel to the next, and so do the bounds programs, which pop what they push;
// setup programs leave their pushes behind, so they never qualify.
TEST(BuiltInPrograms, PixelAndBoundsProgramsButTheDotsAreTexelIndependent) {
  for (const NamedTexProgram& named : g_builtin_tex_programs) {
    SCOPED_TRACE(named.name);
    const std::string name = named.name;
    const bool balanced = name.ends_with("_PIXEL") || name.starts_with("TEXPROG_BOUNDS_");
    const bool expected = balanced && name != "TEXPROG_DOTS_PIXEL";
    EXPECT_EQ(tex_program_is_texel_independent(*named.program), expected);
  }
}

// Each type drawn by programs names a setup and a pixel program and one kind per field.
TEST(BuiltInPrograms, EveryValidTypeHasItsPrograms) {
  for (uint32_t t = 0; t < TEXGEN_OP_TYPES; ++t) {
    if (!g_texgen_op_fields[t].valid || t == TEXGEN_OP_SHAPES || t == TEXGEN_OP_TEXT || t == TEXGEN_OP_EMPTY ||
        t == TEXGEN_OP_GROUP || t == TEXGEN_OP_COPY) {
      continue;
    }
    SCOPED_TRACE("op " + std::to_string(t));
    ASSERT_LT(t, TEXGEN_OP_PROGRAM_TYPES);
    EXPECT_TRUE(g_texgen_op_programs[t].setup && g_texgen_op_programs[t].pixel);
    EXPECT_TRUE(g_texgen_op_fields[t].fields.count == 0 || g_texgen_op_programs[t].kinds);
  }
  for (uint32_t t = 0; t < TEXGEN_SHAPE_TYPES; ++t) {
    SCOPED_TRACE("shape " + std::to_string(t));
    EXPECT_EQ(g_texgen_shape_fields[t].valid, g_texgen_shape_programs[t].pixel != nullptr);
    if (g_texgen_shape_fields[t].valid) {
      EXPECT_EQ(g_texgen_shape_fields[t].fields.count, SHAPE_PARAMETERS);
    }
  }
  for (uint32_t t = 0; t < TEXGEN_FILTER_TYPES; ++t) {
    if (!g_texgen_filter_fields[t].valid || t == FILTER_BLUR) continue;
    SCOPED_TRACE("filter " + std::to_string(t));
    ASSERT_LT(t, TEXGEN_FILTER_PROGRAM_TYPES);
    EXPECT_TRUE(g_texgen_filter_programs[t].setup && g_texgen_filter_programs[t].pixel);
    EXPECT_TRUE(g_texgen_filter_programs[t].kinds);
  }
}
