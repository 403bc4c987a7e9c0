/*
 * Shader texts are assembled into token streams and handed to shader::create_program, and the
 * tests check which streams it turns into a program and which it refuses. Tables of short shaders
 * cover the rules of several models, with some limits probed from both sides. Other tests assemble
 * two sample shaders and then damage the tokens directly, to reach faults below the level of the
 * text. Two helpers join these steps: assembled() gives the tokens and accepted() gives the yes or
 * no of create_program. The programs are built here but not run.
 */
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d9/shader/tokens.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

namespace tk = platform::d3d9::shader::tokens;

// One shader text and the kind it is offered as. The kind is kept apart from the version line in
// the text so that the two can disagree, as where V is paired with a ps_1_1 text. The table of
// accepted forms uses the same type.
struct RejectCase {
  shader::Kind kind;
  const char* text;
};

constexpr shader::Kind V = shader::Kind::Vertex;
constexpr shader::Kind P = shader::Kind::Pixel;

// A macro and not a constant, because the cases append their instructions by joining adjacent
// string literals, which the language does for literals only. t0, v0 and s0 are declared so that a
// case using them is refused for its own instruction and not for an undeclared register.
#define PS20_HEAD "ps_2_0\ndcl t0\ndcl v0\ndcl_2d s0\n"

// Many cases go one step past the last allowed value: m4x4 with c253 reads four registers, c253 to
// c256, and c255 is the last one. In the same way nine movs in ps_1_1 pass the eight arithmetic
// slots, and texkill after four tex is a fifth texture instruction. When adding a case, keep the
// rest of the text valid, since the loop cannot tell one cause of refusal from another.
TEST(ShaderValidation, RejectsWhatTheModelDoesNotAllow) {
  const RejectCase cases[] = {
      // Versions.
      {V, "vs_2_0\nmov oPos, c0"},
      {V, "vs_3_0\nmov oPos, c0"},
      {P, "ps_3_0\nmov oC0, c0"},
      {P, "ps_2_x\nmov oC0, c0"},
      {P, "ps_1_0\nmov r0, c0"},
      {V, "ps_1_1\nmov r0, c0"},
      {P, "vs_1_1\nmov oPos, c0"},
      // vs_1_1 registers, modifiers and instructions.
      {V, "vs_1_1\nmov oPos, v0"},
      {V, "vs_1_1\nmov r12, c0"},
      {V, "vs_1_1\nmov oPos, c256"},
      {V, "vs_1_1\nmov oT8, c0"},
      {V, "vs_1_1\nmov oD2, c0"},
      {V, "vs_1_1\nmov oC0, c0"},
      {V, "vs_1_1\ndcl_position v16\nmov oPos, v16"},
      {V, "vs_1_1\nmov oPos, c0_bias"},
      {V, "vs_1_1\nmov oPos, c0_abs"},
      {V, "vs_1_1\nmov_sat oPos, c0"},
      {V, "vs_1_1\nmov_x2 oPos, c0"},
      {V, "vs_1_1\ntexld r0, t0"},
      {V, "vs_1_1\nmov r0, t0"},
      {V, "vs_1_1\nmov a0, c0"},
      {V, "vs_1_1\nadd a0.x, c0, c0"},
      {V, "vs_1_1\nmov r0, a0"},
      {V, "vs_1_1\nmov r0, c[a0.x + 256]"},
      {V, "vs_1_1\ndcl_position v0\nm4x4 r0, r0, c0"},
      {V, "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, -c0"},
      {V, "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0.x"},
      {V, "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c253"},
      {V, "vs_1_1\nfrc r0, c0"},
      {V, "vs_1_1\ncmp r0, c0, c1, c2"},
      {V, "vs_1_1\ndcl_position v0\ndcl_position v1\nmov oPos, v0"},
      {V, "vs_1_1\ndcl_position v0\ndcl_normal v0\nmov oPos, v0"},
      {V, "vs_1_1\nmov oPos, c0\ndcl_position v0"},
      {V, "vs_1_1\nmov oPos, c0\ndef c1, 1, 1, 1, 1"},
      {V, "vs_1_1\ndef c256, 1, 1, 1, 1"},
      {V, "vs_1_1\ndcl_depth14 r0\nmov oPos, c0"},
      // ps_1_1-1_3.
      {P, "ps_1_1\nmov r2, v0"},
      {P, "ps_1_1\nmov r0, c8"},
      {P, "ps_1_1\nmov r0, t4"},
      {P, "ps_1_1\nmov r0, v2"},
      {P, "ps_1_1\ntex t4"},
      {P, "ps_1_1\nmov oC0, v0"},
      {P, "ps_1_1\nmul r0, v0, v1\ntex t0"},
      {P, "ps_1_1\ntex t0\ntex t1\ntex t2\ntex t3\ntexkill t0"},
      {P, "ps_1_1\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\nmov r0, v0\n"
          "mov r0, v0"},
      {P, "ps_1_1\nmov r0.rg, v0"},
      {P, "ps_1_1\nmov r0, v0.r"},
      {P, "ps_1_1\nmov r0, v0.xyzx"},
      {P, "ps_1_1\nmov r0, v0_x2"},
      {P, "ps_1_1\nmul_x8 r0, v0, v1"},
      {P, "ps_1_1\nmul_d4 r0, v0, v1"},
      {P, "ps_1_1\nmul_pp r0, v0, v1"},
      {P, "ps_1_1\nmov r0, v0_abs"},
      {P, "ps_1_1\ncnd r0, r1.a, v0, v1"},
      {P, "ps_1_1\ncnd r0, r0, v0, v1"},
      {P, "ps_1_1\ndp4 r0, v0, v1"},
      {P, "ps_1_1\ncmp r0, v0, v1, c0"},
      {P, "ps_1_1\nrcp r0, v0"},
      {P, "ps_1_1\ntexreg2rgb t1, t0"},
      {P, "ps_1_2\ntexm3x2depth t1, t0"},
      {P, "ps_1_1\ntex t0\ntexm3x2tex t2, t0\nmov r0, t2"},
      {P, "ps_1_1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t0"},
      {P, "ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t3, t0\nmov r0, t3"},
      {P, "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3tex t2, t0\nmov r0, t2"},
      {P, "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t1\ntexm3x3tex t3, t0\nmov r0, t3"},
      {P, "ps_1_1\ntex t1\ntexbem t0, t1\nmov r0, t0"},
      {P, "ps_1_1\ntex t0\ntex t0\nmov r0, t0"},
      {P, "ps_1_1\ntex t0\ntexbem t1, r0\nmov r0, t1"},
      {P, "ps_1_1\ntex_sat t0\nmov r0, t0"},
      {P, "ps_1_1\n+mov r0.a, v0"},
      {P, "ps_1_1\nmov r0.rgb, v0\n+mov r0.rgb, v1"},
      {P, "ps_1_1\nmov r0.a, v0\n+mov r0.a, v1"},
      {P, "ps_1_1\nmov r0, v0\n+mov r0.a, v1"},
      {P, "ps_1_1\ntex t0\n+tex t1\nmov r0, t0"},
      {P, "ps_1_1\nphase\nmov r0, v0"},
      {P, "ps_1_1\ntexkill r0\nmov r0, v0"},
      // ps_1_4.
      {P, "ps_1_4\nmov r6, v0"},
      {P, "ps_1_4\nmov r0, t0"},
      {P, "ps_1_4\ntexld r0, t6"},
      {P, "ps_1_4\ntexld r0, t0\nphase\nphase\nmov r0, r0"},
      {P, "ps_1_4\nbem r0.rg, r1, r2"},
      {P, "ps_1_4\ntexcrd r0.rgb, t0\nbem r0.rgba, r1, r2\nphase\nmov r0, r0"},
      {P, "ps_1_4\nmov r0, v0\nphase\nmov r0, v0"},
      {P, "ps_1_4\ntexld r0, r1\nphase\nmov r0, v0"},
      {P, "ps_1_4\ntexld r0, r1"},
      {P, "ps_1_4\nmov r0, c0_bx2"},
      {P, "ps_1_4\ntexdepth r4\nmov r0, v0"},
      {P, "ps_1_4\ntexld r0, t0.yxzw"},
      {P, "ps_1_4\ntexld r0, t0_bx2"},
      {P, "ps_1_4\ntexld r0, t0_dz.xyw"},
      {P, "ps_1_4\ntexld_x2 r0, t0"},
      {P, "ps_1_4\ntexcrd r0, t0"},
      {P, "ps_1_4\nmov r0, v0\ntexld r1, t0"},
      {P, "ps_1_4\ntexkill r0\nphase\nmov r0, v0"},
      {P, "ps_1_4\ntex t0\nmov r0, t0"},
      {P, "ps_1_4\ntexbem t1, t0\nmov r0, t0"},
      {P, "ps_1_4\nmov r0, v0_abs"},
      // ps_2_0.
      {P, "ps_2_0\nmov oC0, t0"},
      {P, "ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0"},
      {P, "ps_2_0\ndcl t0\ndcl_cube s0\ntexld r0, t0, s0\nmov oC0, r0"},
      {P, "ps_2_0\ndcl t0\ndcl_volume s0\ntexld r0, t0, s0\nmov oC0, r0"},
      {P, "ps_2_0\ndcl_2d s16\nmov oC0, c0"},
      {P, "ps_2_0\ndcl_2d s0\ndcl_2d s0\nmov oC0, c0"},
      {P, "ps_2_0\ndcl t8\nmov oC0, c0"},
      {P, "ps_2_0\ndcl v2\nmov oC0, c0"},
      {P, "ps_2_0\ndcl t0\ndcl t0\nmov oC0, c0"},
      {P, PS20_HEAD "mov oC0, c32"},
      {P, PS20_HEAD "mov r12, c0\nmov oC0, c0"},
      {P, PS20_HEAD "mov oC1, c0"},
      {P, PS20_HEAD "mov oDepth.y, c0\nmov oC0, c0"},
      {P, PS20_HEAD "mul_x2 oC0, c0, c1"},
      {P, PS20_HEAD "mov oC0, c0_bias"},
      {P, PS20_HEAD "mov oC0, 1-c0"},
      {P, PS20_HEAD "mov oC0, s0"},
      {P, PS20_HEAD "texld r0.xy, t0, s0\nmov oC0, r0"},
      {P, PS20_HEAD "texld_sat r0, t0, s0\nmov oC0, r0"},
      {P, PS20_HEAD "texld r0, t0, c0\nmov oC0, r0"},
      {P, PS20_HEAD "texld r0, t0, s0.x\nmov oC0, r0"},
      {P, PS20_HEAD "texld oC0, t0, s0"},
      {P, PS20_HEAD "mov r0, c0"},
      {P, PS20_HEAD "lit r0, c0\nmov oC0, r0"},
      {P, PS20_HEAD "slt r0, c0, c1\nmov oC0, r0"},
      {P, PS20_HEAD "cnd r0, c0, c1, c2\nmov oC0, r0"},
      {P, PS20_HEAD "crs r0, c0, c1\nmov oC0, r0"},
      {P, PS20_HEAD "crs r0.xyz, r0, c1\nmov oC0, r0"},
      {P, PS20_HEAD "sincos r0, c0.x, c1, c2\nmov oC0, r0"},
      {P, PS20_HEAD "sincos r0.xy, c0.x, r1, c2\nmov oC0, r0"},
      {P, PS20_HEAD "texkill v0\nmov oC0, c0"},
      {P, PS20_HEAD "bem r0.rg, r1, r2\nmov oC0, r0"},
      {P, PS20_HEAD "tex t0\nmov oC0, c0"},
      {P, PS20_HEAD "mov oC0, c0\n+mov oC0.a, c0"},
      {P, PS20_HEAD "mov_centroid r0, c0\nmov oC0, r0"},
      {P, PS20_HEAD "phase\nmov oC0, c0"},
  };
  for (const RejectCase& c : cases) {
    shader_asm::Result asm_result = shader_asm::assemble(c.text);
    // The text has to assemble first, or the case would say nothing about create_program. ASSERT
    // ends the whole test here, so the cases after a text that fails to assemble are not run.
    ASSERT_TRUE(asm_result.ok) << c.text << ": " << asm_result.error;
    shader::CreateResult created = shader::create_program(c.kind, asm_result.tokens.data(), asm_result.tokens.size());
    EXPECT_FALSE(created.program) << c.text;
    // A refusal must come with a message as well as a null program.
    EXPECT_FALSE(created.error.empty()) << c.text;
  }
}

// These texts sit close to refused ones and keep the checks from becoming too strict. m4x4 from
// c[a0.x + 250] names offsets 250 to 253 and so stays below 256, s15 is the last sampler where s16
// is refused, and _abs is taken in ps_2_0 though ps_1_1 and ps_1_4 refuse it.
TEST(ShaderValidation, AcceptsTheDocumentedForms) {
  const RejectCase cases[] = {
      {V, "vs_1_1\ndcl_position v0\ndcl_texcoord3 v7\nm4x4 oPos, v0, c[a0.x + 250]\nmov oT0, v7"},
      {V, "vs_1_1\nmov a0.x, c0.y\nmov oPos, -c[a0.x + 2].wzyx"},
      {P, "ps_1_1\nmov r0, v0"},
      {P, "ps_1_3\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2depth t2, t0_bx2\nmov r0, t0"},
      {P, "ps_1_4\ntexld r0, t0\ntexcrd r1.rgb, t1_dw.xyw\nmul r0.rgb, r0, r1\n+mov r0.a, c0\nphase\ntexld r2, r1_dz\n"
          "mul r0, r0, r2"},
      {P, "ps_2_0\ndcl t0.xy\ndcl_2d s15\ntexldp r0, t0, s15\nmov_sat_pp oC0, r0_abs"},
  };
  for (const RejectCase& c : cases) {
    std::string error;
    EXPECT_TRUE(build(c.text, c.kind, &error)) << c.text << ": " << error;
  }
}

// An instruction can cost more than one slot. In vs_1_1 exp takes ten and m4x4 takes four, so 12
// exp and 8 add give 120 + 8 = 128, the limit, and one more add gives 129. In ps_2_0 exp takes one
// slot, and 63 of them with the final mov fill the 64 arithmetic slots. ps_1_4 counts its phases
// apart: six texld may stand before phase and six after it, but seven in one phase are refused.
TEST(ShaderValidation, InstructionSlotLimits) {
  // Gives head followed by n copies of line. An empty head makes a run that can be added after
  // another one.
  auto repeat = [](const char* head, const char* line, int n) {
    std::string text = head;
    for (int i = 0; i < n; ++i) text += line;
    return text;
  };
  // The text is a std::string because it is put together at run time. A const char* as in
  // RejectCase would point into a temporary that is gone when the table is read.
  struct Case {
    shader::Kind kind;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {V, repeat("vs_1_1\n", "mov oPos, c0\n", 128), true},
      {V, repeat("vs_1_1\n", "mov oPos, c0\n", 129), false},
      {V, repeat("vs_1_1\n", "lit r0, c0\n", 128), true},
      {V, repeat("vs_1_1\n", "exp r0, c0.x\n", 12) + repeat("", "add r0, c0, c0\n", 8), true},
      {V, repeat("vs_1_1\n", "exp r0, c0.x\n", 12) + repeat("", "add r0, c0, c0\n", 9), false},
      {V, repeat("vs_1_1\ndcl_position v0\n", "m4x4 r0, v0, c4\n", 32), true},
      {V, repeat("vs_1_1\ndcl_position v0\n", "m4x4 r0, v0, c4\n", 33), false},
      {P, repeat("ps_2_0\n", "exp r0, c0.x\n", 63) + "mov oC0, r0\n", true},
      {P, repeat("ps_2_0\n", "sincos r0.xy, c0.x, c1, c2\n", 8), false},
      {P, repeat("ps_2_0\ndcl t0\ndcl_2d s0\n", "texld r0, t0, s0\n", 32) + "mov oC0, r0\n", true},
      {P, repeat("ps_2_0\ndcl t0\ndcl_2d s0\n", "texld r0, t0, s0\n", 33) + "mov oC0, r0\n", false},
      {P, repeat("ps_1_4\n", "texld r0, t0\n", 6) + "phase\n" + repeat("", "texld r1, t1\n", 6) +
              repeat("", "mov r0, r1\n", 8),
       true},
      {P, repeat("ps_1_4\n", "texld r0, t0\n", 7), false},
  };
  for (const Case& c : cases) {
    std::string error;
    // The text is cut to 40 characters because it can run to more than a hundred lines.
    EXPECT_EQ(bool(build(c.text, c.kind, &error)), c.ok) << c.text.substr(0, 40) << ": " << error;
  }
}

// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns a vector. After a failed assembly the caller still gets whatever tokens there are.
std::vector<DWORD> assembled(const char* text) {
  shader_asm::Result r = shader_asm::assemble(text);
  EXPECT_TRUE(r.ok) << r.error;
  return std::vector<DWORD>(r.tokens.begin(), r.tokens.end());
}

// count is the bound given to create_program and must not exceed tokens.size(). The program is
// dropped at once, so tests that need info() or the error call create_program themselves.
bool accepted(shader::Kind kind, const std::vector<DWORD>& tokens, size_t count) {
  return shader::create_program(kind, tokens.data(), count).program != nullptr;
}
bool accepted(shader::Kind kind, const std::vector<DWORD>& tokens) { return accepted(kind, tokens, tokens.size()); }

const char kVertexText[] =
    "vs_1_1\ndcl_position v0\ndef c4, 1, 2, 3, 4\nm4x4 oPos, v0, c0\nmov a0.x, c4.x\nmov oD0, c[a0.x + 1]\n";
// Also indexed by TokenLevelFaults: version 0, dcl t0 1 to 3, dcl_2d 4 to 6, texld 7 to 10, mul 11
// to 14 with c0 last, mov 15 to 17 and the end token 18.
const char kPixelText[] = "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n";

TEST(ShaderValidation, EveryTruncationFailsWithinItsBound) {
  // The stream is copied into a buffer of exactly the allowed size, so that a read past the
  // bound would be seen by the sanitizers.
  for (auto [kind, text] : {std::pair{V, kVertexText}, std::pair{P, kPixelText}}) {
    std::vector<DWORD> tokens = assembled(text);
    // If the full stream were refused, the failures of its prefixes would prove nothing.
    ASSERT_TRUE(accepted(kind, tokens));
    // n runs from the empty stream to the one that lacks just its end token, so cuts fall both
    // between instructions and inside them.
    for (size_t n = 0; n < tokens.size(); ++n) {
      std::vector<DWORD> prefix(tokens.begin(), tokens.begin() + long(n));
      EXPECT_FALSE(accepted(kind, prefix)) << n;
    }
  }
  // A null pointer has to be refused even when the count says there are tokens to read.
  EXPECT_FALSE(shader::create_program(V, nullptr, 100).program);
}

TEST(ShaderValidation, TokenLevelFaults) {
  std::vector<DWORD> vs = assembled(kVertexText);
  std::vector<DWORD> ps = assembled(kPixelText);
  // vs: version, dcl(3), def(6), m4x4(4) at 10, mov a0 at 14 ...
  struct Edit {
    const char* what;
    bool pixel;
    size_t at;
    // Replaces the whole token. Entries that change a single bit of a parameter therefore start
    // from vs[...] or ps[...], which keeps the other bits as assembled.
    DWORD value;
  };
  // Instruction tokens have bit 31 clear and parameter tokens have it set, so the two bit 31
  // entries make one sort look like the other. A length of 2 is wrong for m4x4, which has three
  // parameters. Overwriting the last token leaves a stream that reaches its bound without an end
  // token.
  const Edit edits[] = {
      {"unknown opcode", false, 10, 0x00000063},
      {"opcode of another model", false, 10, tk::kTexbem},
      {"reserved bit 29", false, 10, tk::kM4x4 | (1u << 29)},
      {"predicated", false, 10, tk::kM4x4 | tk::kPredicated},
      {"co-issue in a vertex shader", false, 10, tk::kM4x4 | tk::kCoissue},
      {"wrong length", false, 10, tk::kM4x4 | (2u << tk::kLengthShift)},
      {"controls", false, 10, tk::kM4x4 | (1u << tk::kControlShift)},
      {"parameter without bit 31", false, 11, vs[11] & ~tk::kParameterBit},
      {"instruction with bit 31", false, 10, vs[10] | tk::kParameterBit},
      {"bad usage", false, 2, tk::kParameterBit | 14},
      {"relative destination", false, 11, vs[11] | tk::kRelative},
      {"relative input", false, 12, vs[12] | tk::kRelative},
      {"relative pixel constant", true, 14, ps[14] | tk::kRelative},
      {"register type 19", false, 13, tk::register_bits(tk::kPredicate, 0) | (0xE4u << 16)},
      {"end token replaced", false, vs.size() - 1, 0},
      {"texld control 3", true, 7, tk::kTex | (3u << 16) | (3u << 24)},
      {"texld length 2", true, 7, tk::kTex | (1u << 16) | (2u << 24)},
      {"sampler type 5", true, 5, tk::kParameterBit | (5u << 27)},
  };
  for (const Edit& e : edits) {
    // Copied afresh, so that each stream carries a single edit.
    std::vector<DWORD> t = e.pixel ? ps : vs;
    ASSERT_LT(e.at, t.size());
    t[e.at] = e.value;
    shader::CreateResult r = shader::create_program(e.pixel ? P : V, t.data(), t.size());
    EXPECT_FALSE(r.program) << e.what;
    // Set QV_SHOW_ERRORS in the environment to read the messages; this test does not compare their
    // wording.
    if (getenv("QV_SHOW_ERRORS")) printf("%s: %s\n", e.what, r.error.c_str());
  }
  // The right stream under the wrong kind.
  EXPECT_FALSE(accepted(P, vs));
  EXPECT_FALSE(accepted(V, ps));
}

TEST(ShaderValidation, CommentsAndWhatFollowsTheEnd) {
  std::vector<DWORD> vs = assembled(kVertexText);
  std::vector<DWORD> with_comment = vs;
  // The comment token gives its payload length in the bits from 16 up, here two tokens. The
  // payload must be skipped by that count, since both words have bit 31 set and would not pass as
  // instructions.
  with_comment.insert(with_comment.begin() + 1, {tk::kCommentOpcode | (2u << 16), 0xDEADBEEF, 0x80000000});
  EXPECT_TRUE(accepted(V, with_comment));
  shader::CreateResult r = shader::create_program(V, with_comment.data(), with_comment.size());
  ASSERT_TRUE(r.program);
  // The count covers the comment too, three tokens more than vs.
  EXPECT_EQ(r.program->info().token_count, with_comment.size());

  // A comment that claims more tokens than remain.
  std::vector<DWORD> long_comment = vs;
  // Claims 0x7FFF = 32767 tokens in a stream that holds 22.
  long_comment.insert(long_comment.begin() + 1, tk::kCommentOpcode | (0x7FFFu << 16));
  EXPECT_FALSE(accepted(V, long_comment));

  // Tokens past the end token are never read: the bound may include garbage.
  std::vector<DWORD> trailing = vs;
  trailing.push_back(0xFFFFFFFF);
  EXPECT_TRUE(accepted(V, trailing));
  // token_count stops at the end token, so the extra word is not counted.
  EXPECT_EQ(shader::create_program(V, trailing.data(), trailing.size()).program->info().token_count, vs.size());

  // ps_1_x streams may carry instruction lengths.
  std::vector<DWORD> ps11 = assembled("ps_1_1\nmul r0, v0, v1\n");
  // mul has a destination and two sources, so 3 is its true length.
  ps11[1] |= 3u << tk::kLengthShift;
  EXPECT_TRUE(accepted(P, ps11));
  // The old length is cleared first, because 3 | 2 would still be 3.
  ps11[1] = (ps11[1] & ~tk::kLengthMask) | (2u << tk::kLengthShift);
  EXPECT_FALSE(accepted(P, ps11));
}

TEST(ShaderValidation, ErrorsNameTheToken) {
  std::vector<DWORD> t = assembled("vs_1_1\nmov r0, c0\nmov r12, c0\n");
  shader::CreateResult r = shader::create_program(V, t.data(), t.size());
  ASSERT_FALSE(r.program);
  // The version is token 0 and the first mov is tokens 1 to 3, so the second mov starts at token
  // 4. The message has to name that instruction token and not the destination r12 at token 5,
  // which is the register just past the last one, r11.
  EXPECT_NE(r.error.find("token 4"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace shader_test
