/*
 * Small vs_1_1 programs are built, run over a set of lanes and compared with results worked out
 * beforehand. For the table, run_case wraps an instruction body in declarations, fixed inputs and
 * a final mov to oT0, and the value is read back from there. vertex_constants supplies the
 * registers the table relies on, so the expected numbers hold for that set alone. The later tests
 * look at what a program reports about itself, at outputs it does not write and at lanes that
 * carry different data.
 */
#include <cmath>
#include <limits>

#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct VertexCase {
  const char* code;  // instructions leaving the result in r0
  Vec4 expected;
};

// c0 to c3 serve as matrix rows: m4x4 on v0 = (1, -2, 3, 0.5) gives 1 - 4 + 9 + 2 = 8 in x. c8 is
// c7 with x negative, for the case of lit that gives no light, and c10.x = 300 pushes an address
// past the last constant.
Constants vertex_constants() {
  Constants k;
  k.set(0, {1, 2, 3, 4});
  k.set(1, {0, 1, 0, 0});
  k.set(2, {0, 0, 1, 0});
  k.set(3, {5, 6, 7, 8});
  k.set(4, {2, 0.25f, -0.5f, 8});
  k.set(5, {0, 1, 4, 16});
  k.set(6, {2.5f, 12, 0, 0});
  k.set(7, {0.5f, 0.25f, 0, 2});
  k.set(8, {-0.5f, 0.25f, 0, 2});
  k.set(9, {2.25f, -0.25f, 7, 7});
  k.set(10, {300, 0, 0, 0});
  return k;
}

// k is passed by reference so that a test can look at the registers after the run. A body that
// begins with def must not mention r9: the copy would then stand before the def, and a def after
// an instruction is refused.
Vec4 run_case(const std::string& body, Constants& k) {
  // r9 holds v1 for the cases that read two inputs: one instruction reads one input register.
  const std::string copy = body.find("r9") != std::string::npos ? "mov r9, v1\n" : "";
  std::string text = "vs_1_1\ndcl_position v0\ndcl_texcoord v1\n" + copy + body + "\nmov oT0, r0\n";
  std::string error;
  auto program = build(text, shader::Kind::Vertex, &error);
  EXPECT_TRUE(program) << body << ": " << error;
  // EXPECT does not stop the function, so a failed build has to leave here before program is used.
  if (!program) return {};
  shader::VertexLanes io;
  set_all(io.input[0], {1, -2, 3, 0.5f});
  set_all(io.input[1], {0.5f, 4, -1, 2});
  program->run_vertices(k.reg, io);
  // The lanes all hold the same input; reading lane 3 also shows that more than the first lane is
  // computed.
  return lane(io.texcoord[0], 3);
}

// Components left unwritten are expected to be 0, as in the w of m4x3, so r0 must start at zero.
// rsq and log work on the absolute value: rsq of -4 is 0.5 and log of -4 is 2. An address is
// floored before the offset is added: -2.5 becomes -3, so c[a0.x + 3] is c0, while c[1 + a0.x] is
// index -2 and reads as zeros.
TEST(VertexProgram, EveryInstructionByTable) {
  const VertexCase cases[] = {
      {"add r0, v0, r9", {1.5f, 2, 2, 2.5f}},
      {"sub r0, v0, r9", {0.5f, -6, 4, -1.5f}},
      {"mul r0, v0, r9", {0.5f, -8, -3, 1}},
      {"mad r0, v0, r9, c4", {2.5f, -7.75f, -3.5f, 9}},
      {"dp3 r0, v0, r9", {-10.5f, -10.5f, -10.5f, -10.5f}},
      {"dp4 r0, v0, r9", {-9.5f, -9.5f, -9.5f, -9.5f}},
      {"min r0, v0, r9", {0.5f, -2, -1, 0.5f}},
      {"max r0, v0, r9", {1, 4, 3, 2}},
      {"slt r0, v0, r9", {0, 1, 0, 1}},
      {"sge r0, v0, r9", {1, 0, 1, 0}},
      {"sge r0, v0, v0", {1, 1, 1, 1}},
      {"slt r0, v0, v0", {0, 0, 0, 0}},
      {"rcp r0, c5.z", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp r0, c5.x", {kInf, kInf, kInf, kInf}},
      {"rcp r0, c5.y", {1, 1, 1, 1}},
      {"rsq r0, c5.w", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rsq r0, -c5.z", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rsq r0, c5.x", {kInf, kInf, kInf, kInf}},
      {"exp r0, v1.w", {4, 4, 4, 4}},
      {"exp r0, c4.z", {exp2f(-0.5f), exp2f(-0.5f), exp2f(-0.5f), exp2f(-0.5f)}},
      {"expp r0, c6.x", {4, 0.5f, exp2f(2.5f), 1}},
      {"log r0, c5.w", {4, 4, 4, 4}},
      {"log r0, -c5.z", {2, 2, 2, 2}},
      {"log r0, c5.x", {-kInf, -kInf, -kInf, -kInf}},
      {"logp r0, c6.y", {3, 1.5f, log2f(12), 1}},
      {"lit r0, c7", {1, 0.5f, 0.0625f, 1}},
      {"lit r0, c8", {1, 0, 0, 1}},
      {"dst r0, v0, r9", {1, -8, 3, 2}},
      {"frc r0.xy, c9", {0.25f, 0.75f, 0, 0}},
      {"m4x4 r0, v0, c0", {8, -2, 3, 18}},
      {"m4x3 r0, v0, c0", {8, -2, 3, 0}},
      {"m3x4 r0, v0, c0", {6, -2, 3, 14}},
      {"m3x3 r0, v0, c0", {6, -2, 3, 0}},
      {"m3x2 r0, v0, c0", {6, -2, 0, 0}},
      {"mov r0, -v0.wzyx", {-0.5f, -3, 2, -1}},
      {"mov r0.xz, v1.y", {4, 0, 4, 0}},
      {"mov r1, v1\nmov r0.yw, -r1.xxzz", {0, -0.5f, 0, 1}},
      {"nop\nmov r0, v0", {1, -2, 3, 0.5f}},
      // Relative addressing: a0.x takes the floor of the value, halves and negative values too.
      {"mov a0.x, c4.y\nmov r0, c[a0.x + 4]", {2, 0.25f, -0.5f, 8}},
      {"mov a0.x, c6.x\nmov r0, c[a0.x + 1]", {5, 6, 7, 8}},
      {"mov a0.x, -c6.x\nmov r0, c[a0.x + 3]", {1, 2, 3, 4}},
      {"mov a0.x, c9.y\nmov r0, c[a0.x + 2]", {0, 1, 0, 0}},
      {"mov a0.x, c9.x\nmov r0, c[a0.x + 1]", {5, 6, 7, 8}},
      {"mov a0.x, -c6.x\nmov r0, c[1 + a0.x]", {0, 0, 0, 0}},
      {"mov a0.x, c10.x\nmov r0, c[a0.x]", {0, 0, 0, 0}},
      {"mov a0.x, c4.x\nm4x4 r0, v0, c[a0.x + 0]", {3, 18, 4, 18}},
      // def takes precedence over the device register, also through a0.
      {"def c4, 9, 8, 7, 6\nmov r0, c4", {9, 8, 7, 6}},
      {"def c4, 9, 8, 7, 6\nmov a0.x, c5.z\nmov r0, c[a0.x]", {9, 8, 7, 6}},
  };
  for (const VertexCase& c : cases) {
    Constants k = vertex_constants();
    Vec4 got = run_case(c.code, k);
    // EXPECT_FLOAT_EQ allows a few units in the last place, and equal infinities pass.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.code << " component " << i;
  }
}

TEST(VertexProgram, DefDoesNotChangeDeviceRegisters) {
  Constants k = vertex_constants();
  run_case("def c4, 9, 8, 7, 6\nmov r0, c4", k);
  // The def holds inside its program alone, so c4.x in the caller's registers must still be 2.
  EXPECT_EQ(k.reg[4][0], 2.0f);
  // Another program without the def sees the device value again.
  EXPECT_VEC4(run_case("mov r0, c4", k), {2, 0.25f, -0.5f, 8});
}

TEST(VertexProgram, OutputsAndDefaults) {
  auto program = build(
      "vs_1_1\n dcl_position v0\n dcl_color v1\n mov oPos, v0\n mov oD0, v1\n mov oFog, v0.y\n"
      " mov oPts, v1.z\n mov oT2.xy, v0\n",
      shader::Kind::Vertex);
  ASSERT_TRUE(program);
  const shader::ProgramInfo& info = program->info();
  EXPECT_TRUE(info.writes_position);
  // The written and read fields are bit masks: bit 0 for oD0, bit 2 (value 4) for oT2, and bits 0
  // and 1 (value 3) for the inputs v0 and v1.
  EXPECT_EQ(info.colors_written, 1);
  EXPECT_EQ(info.texcoords_written, 4);
  EXPECT_TRUE(info.writes_fog);
  EXPECT_TRUE(info.writes_point_size);
  ASSERT_EQ(info.inputs.size(), 2u);
  EXPECT_EQ(info.inputs[0].usage, 0);  // POSITION
  EXPECT_EQ(info.inputs[1].usage, 10);  // COLOR
  EXPECT_EQ(info.inputs_read, 3);

  Constants k;
  shader::VertexLanes io;
  set_all(io.input[0], {0.25f, -2, 3, 1});
  set_all(io.input[1], {1.5f, 0.5f, -1, 0.75f});
  program->run_vertices(k.reg, io);
  EXPECT_VEC4(lane(io.position, 0), {0.25f, -2, 3, 1});
  EXPECT_VEC4(lane(io.color[0], 0), {1, 0.5f, 0, 0.75f});  // saturated
  EXPECT_VEC4(lane(io.color[1], 0), {1, 1, 1, 1});         // unwritten
  EXPECT_VEC4(lane(io.texcoord[2], 0), {0.25f, -2, 0, 1}); // partly written
  EXPECT_VEC4(lane(io.texcoord[0], 0), {0, 0, 0, 1});      // unwritten
  // Fog and point size come out as written, even when negative, unlike the colours.
  EXPECT_EQ(io.fog[0], -2.0f);
  EXPECT_EQ(io.point_size[0], -1.0f);
}

TEST(VertexProgram, TransformWithTransposedMatrixAndLanes) {
  // Row-vector matrix M (scale 2, translation (10, 20, 30)) uploaded transposed, four
  // registers, as the renderer does: m4x4 then gives p * M.
  const float m[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}};
  Constants k;
  // Register 8 + row takes column row of m, so c8 is (2, 0, 0, 10) and one dot product gives 2x +
  // 10.
  for (int row = 0; row < 4; ++row) k.set(8 + row, {m[0][row], m[1][row], m[2][row], m[3][row]});
  auto program = build("vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c8\n", shader::Kind::Vertex);
  ASSERT_TRUE(program);
  shader::VertexLanes io;
  // Each lane gets its own position, so a mix-up between lanes would show. Lane 3 holds (3, -3,
  // 0.5, 1) and comes out as (16, 14, 31, 1).
  for (int l = 0; l < shader::kLanes; ++l) set_lane(io.input[0], l, {float(l), -float(l), 0.5f, 1});
  program->run_vertices(k.reg, io);
  for (int l = 0; l < shader::kLanes; ++l)
    EXPECT_VEC4(lane(io.position, l), {2.0f * float(l) + 10, -2.0f * float(l) + 20, 31, 1});
}

}  // namespace
}  // namespace shader_test
