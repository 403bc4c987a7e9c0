/*
 * Checks the shader assembler from both sides: one table pairs source text with the exact token
 * stream, the other pairs faulty text with the line, column and message that must be reported.
 * Each row goes through shader_asm::assemble by itself, so rows share no state and can be added in
 * any order. No device or shader program takes part.
 */
#include <cstring>

#include "platform/d3d9/shader/tokens.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

namespace tk = platform::d3d9::shader::tokens;

// Copies the bytes because reading a float through a uint32_t pointer would break the aliasing
// rules. A def stores its values as raw bits, so 1.5 stands in the stream as 0x3FC00000.
uint32_t float_bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

TEST(ShaderAssembler, EncodesTokensExactly) {
  struct Case {
    const char* text;
    std::vector<uint32_t> tokens;
  };
  // The expected words are whole, so a wrong field cannot hide. In -c3.wzyx the swizzle takes two
  // bits per component from the low end: 3 + (2 << 2) + (1 << 4) + 0 = 0x1B, as in 0xA11B0003.
  const Case cases[] = {
      {"vs_1_1\ndcl_texcoord3 v2\nm4x4 oPos, v2, c[a0.x + 7]  // comment\n",
       {0xFFFE0101, 0x0000001F, 0x80030005, 0x900F0002, 0x00000014, 0xC00F0000, 0x90E40002, 0xA0E42007, 0x0000FFFF}},
      {"vs_1_1\nmov oD1.xz, -c3.wzyx ; another comment\nmov oT7, r11.y\nmov oFog, v0.x\n",
       {0xFFFE0101, 0x00000001, 0xD0050001, 0xA11B0003, 0x00000001, 0xE00F0007, 0x8055000B, 0x00000001,
        0xC00F0001, 0x90000000, 0x0000FFFF}},
      {"ps_1_1\ntex t0\nmul_x2_sat r0.rgb, t0_bx2, 1-v0\n+add_d2 r0.a, -t0_bias, v1.b\n",
       {0xFFFF0101, 0x00000042, 0xB00F0000, 0x00000005, 0x81170000, 0xB4E40000, 0x96E40000, 0x40000002,
        0x8F080000, 0xB3E40000, 0x90AA0001, 0x0000FFFF}},
      {"ps_1_4\ntexld r1, t0_dw.xyw\nphase\nmul_x8 r0, r1_x2, -c7_x2\n",
       {0xFFFF0104, 0x00000042, 0x800F0001, 0xBAF40000, 0x0000FFFD, 0x00000005, 0x830F0000, 0x87E40001,
        0xA8E40007, 0x0000FFFF}},
      {"ps_2_0\ndcl t1.xy\ndcl_2d s3\ndef c0, 1.5, -2, 0, 0.25\ntexldp r0, t1, s3\nmov_sat_pp oC0, -r0_abs\n"
       "mov oDepth, r0.z\ntexkill r0.xyz\n",
       {0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030001, 0x0200001F, 0x90000000, 0xA00F0803,
        0x05000051, 0xA00F0000, float_bits(1.5f), float_bits(-2), 0, float_bits(0.25f),
        0x03010042, 0x800F0000, 0xB0E40001, 0xA0E40803, 0x02000001, 0x803F0800, 0x8CE40000,
        0x02000001, 0x900F0800, 0x80AA0000, 0x01000041, 0x80070000, 0x0000FFFF}},
  };
  for (const Case& c : cases) {
    shader_asm::Result r = shader_asm::assemble(c.text);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    // The sizes must agree before the loop, which indexes both vectors by the expected length.
    ASSERT_EQ(r.tokens.size(), c.tokens.size()) << c.text;
    for (size_t i = 0; i < c.tokens.size(); ++i)
      EXPECT_EQ(r.tokens[i], c.tokens[i]) << c.text << " token " << i << std::hex << " got 0x" << r.tokens[i]
                                          << " want 0x" << c.tokens[i];
  }
}

TEST(ShaderAssembler, ReportsLineAndColumn) {
  struct Case {
    const char* text;
    int line, column;
    const char* message;
  };
  // Lines and columns count from 1, and blank lines count too. The column marks where the problem
  // was noticed: c[4] is refused only after its closing bracket, at 13, and a def short of a value
  // is reported one past the end of its line.
  const Case cases[] = {
      {"mov r0, v0\n", 1, 1, "expected a version"},
      {"", 1, 1, "no version line"},
      {"vs_1_1\n\n  mvo r0, v0\n", 3, 3, "unknown instruction 'mvo'"},
      {"vs_1_1\nmov r0, q0\n", 2, 9, "unknown register 'q'"},
      {"vs_1_1\nmov r0.yx, v0\n", 2, 9, "write mask components must be in x, y, z, w order"},
      {"vs_1_1\nmov r0, v0.xyzwx\n", 2, 16, "at most four components"},
      {"vs_1_1\nmov r0, v0_foo\n", 2, 11, "unknown source modifier '_foo'"},
      {"vs_1_1\nmov_foo r0, v0\n", 2, 1, "unknown instruction modifier '_foo'"},
      {"vs_1_1\nmov r0, c[a0.y]\n", 2, 11, "expected a0.x or a number"},
      {"vs_1_1\nmov r0, c[4]\n", 2, 13, "needs a0.x"},
      {"vs_1_1\nmov r0, v0 v1\n", 2, 12, "unexpected text"},
      {"vs_1_1\ndef c0, 1, 2, 3\n", 2, 16, "def needs four values"},
      {"vs_1_1\ndef c0, 1, x, 3, 4\n", 2, 12, "expected a number"},
      {"vs_1_1\ndcl_bogus v0\n", 2, 1, "unknown dcl usage 'bogus'"},
      {"ps_1_1\nphase r0\n", 2, 7, "takes no operands"},
      {"ps_1_1\nmov r0, 1-v0_bias\n", 2, 18, "1 - x takes no other modifier"},
      {"ps_1_1\nmov r, v0\n", 2, 6, "expected a register number after 'r'"},
  };
  for (const Case& c : cases) {
    shader_asm::Result r = shader_asm::assemble(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text << ": " << r.error;
    EXPECT_EQ(r.column, c.column) << c.text << ": " << r.error;
    // The table holds only a fragment of the message, so wording around it may change.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << ": " << r.error;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(r.error.rfind("line ", 0), 0u) << r.error;
  }
}

}  // namespace
}  // namespace shader_test
