/*
 * Builds small pixel shaders from text, runs them over a group of lanes and compares colour, depth
 * and kill mask with values worked out by hand. A PixelRun supplies known inputs and constants,
 * which a test may change before calling run; the results then lie in the same io block. The
 * sampler returns the coordinates it was given with stage / 8 in w, so a colour shows both where
 * and on which stage a texture was read. The last test runs nothing and looks only at what a built
 * program reports about itself.
 */
#include <cmath>

#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

// Saturation turns a negative result into 0 and anything above one into 1, so rows that check
// larger values scale them down first.
struct PixelCase {
  const char* version;
  const char* code;  // leaves the result in r0 (oC0 is written from r0 in ps_2_0)
  Vec4 expected;     // the saturated output colour
};

// The context holds the address of the sampler member, so a copy of this struct would still sample
// through the original. Each test therefore builds its own and uses it in place.
struct PixelRun {
  shader::PixelLanes io;
  CoordinateSampler sampler;
  shader::PixelContext context;
  Constants k;

  // The inputs are fractions with exact binary forms, which keeps the sums and products in the
  // table free of rounding. The components of v0 all differ, so a swapped swizzle shows up in the
  // result.
  PixelRun() {
    set_all(io.color[0], {0.5f, 0.25f, 1, 0.75f});
    set_all(io.color[1], {0.125f, 0.5f, 0.75f, 1});
    set_all(io.texcoord[0], {0.25f, 0.5f, 0.75f, 1});
    set_all(io.texcoord[1], {0.5f, 0.25f, 0.125f, 2});
    set_all(io.texcoord[2], {0.125f, 0.25f, 0.5f, 0.5f});
    set_all(io.texcoord[3], {1, 0.5f, 0.25f, 0.75f});
    for (float& d : io.depth) d = 0.75f;
    k.set(0, {0.5f, -0.5f, 1, 2});
    k.set(1, {0.25f, 0.75f, 0.5f, 0});
    k.set(2, {1, 1, 1, 1});
    // Lies outside -1..1 to tell the versions apart. Times c1.x = 0.25, the 2 gives 0.25 in
    // ps_1_1, where it is read as 1; times c4 it gives 0.125 in ps_2_0, where it stays 2.
    k.set(3, {2, -3, 0.5f, 4});
    // A factor of 1/16 brings large register values back below one. The ps_1_1 limit of 8 becomes
    // 0.5, where a direct output would show 1 for any limit.
    k.set(4, {0.0625f, 0.0625f, 0.0625f, 0.0625f});
    // Serves as the eye vector of texm3x3spec.
    k.set(5, {0, 0, 1, 0});
    k.set(6, {2, 4, 0.25f, 16});
    k.set(7, {-1, 0.5f, 0.25f, -2});
    k.set(8, {1.25f, -0.75f, 2.5f, 3});
    // For nrm: the length comes from x, y and z alone, sqrt(0 + 9 + 16) = 5, which gives 0.6 and
    // 0.8.
    k.set(9, {0, 3, 4, 10});
    // c10 to c12 are left as Constants starts them. The sincos row needs c10.x to be 0 there,
    // since it expects cosine 1 in x and sine 0 in y.
    k.set(13, {1, 0, 0, 0});
    k.set(14, {0, 1, 0, 0});
    // Mixes signs with a zero for cmp, which picks its second operand where the first is >= 0: y
    // and z come from v0, x and w from v1.
    k.set(15, {-1, 0, 1, -0.5f});
    // c16 to c19 form a unit matrix, so m4x4 must return its source and m3x2 the first two
    // components.
    for (int i = 0; i < 4; ++i) {
      Vec4 row = {0, 0, 0, 0};
      row[i] = 1;
      k.set(16 + i, row);
    }
    context.constants = k.reg;
    context.sampler = &sampler;
    // Only stage 1 gets a bump matrix, because the bump rows write t1 or r1 and the destination
    // selects the stage. With t0 = (0.25, 0.5), texbem moves t1 = (0.5, 0.25) to (0.5 + 0.5 *
    // 0.25, 0.25 + 0.25 * 0.5) = (0.625, 0.375).
    context.stage[1].bump_matrix[0] = 0.5f;
    context.stage[1].bump_matrix[3] = 0.25f;
    // texbeml scales the sampled colour by t0.z * scale + offset = 0.75 * 0.5 + 0.25 = 0.625, so
    // red 0.625 becomes 0.390625. The stage marker in w stays 0.125.
    context.stage[1].luminance_scale = 0.5f;
    context.stage[1].luminance_offset = 0.25f;
  }

  // Returns false without touching io when the text does not build. Success means only that the
  // program ran; the caller checks the values. Inputs and outputs share io, so a second run on the
  // same object would start from what the first left there.
  bool run(const std::string& text, std::string* error) {
    auto program = build(text, shader::Kind::Pixel, error);
    if (!program) return false;
    program->run_pixels(context, io);
    return true;
  }
};

// ps_2_0 must declare inputs and samplers before using them, so the prologue declares enough for
// every body here. A body can use s0 to s2 and has to leave its colour in r0, which the last line
// copies to oC0.
std::string ps20(const std::string& body) {
  return "ps_2_0\ndcl t0\ndcl t1\ndcl t2\ndcl t3\ndcl v0\ndcl v1\ndcl_2d s0\ndcl_2d s1\ndcl_2d s2\n" + body +
         "\nmov oC0, r0\n";
}

TEST(PixelProgram, InstructionsAndModifiersByTable) {
  // Several rows come in pairs that differ in one rule. With sub_sat, green is 0.25 - 0.5 = -0.25,
  // stored as 0, and adding 0.75 gives 0.75; without it the sum is 0.5. The ps_1_4 cnd compares
  // each component with 0.5 strictly, so v0.r = 0.5 selects c1.r = 0.25. In the co-issued mov
  // r0.a, r0.r, alpha gets the older red 0.125, not the 0.5 written by the other half.
  const PixelCase cases[] = {
      // ps_1_1 arithmetic and modifiers.
      {"ps_1_1", "mov r0, v0", {0.5f, 0.25f, 1, 0.75f}},
      {"ps_1_1", "add r0, v0, v1", {0.625f, 0.75f, 1, 1}},
      {"ps_1_1", "sub r0, v0, v1", {0.375f, 0, 0.25f, 0}},
      {"ps_1_1", "mul r0, v0, v1", {0.0625f, 0.125f, 0.75f, 0.75f}},
      {"ps_1_1", "mad r0, v0, v1, c1", {0.3125f, 0.875f, 1, 0.75f}},
      {"ps_1_1", "lrp r0, v0, v1, c1", {0.1875f, 0.6875f, 0.75f, 0.75f}},
      {"ps_1_1", "dp3 r0, v0, v1", {0.9375f, 0.9375f, 0.9375f, 0.9375f}},
      {"ps_1_1", "mov r0, c1\ncnd r0, r0.a, v0, v1", {0.125f, 0.5f, 0.75f, 1}},
      {"ps_1_1", "mov r0, c2\ncnd r0, r0.a, v0, v1", {0.5f, 0.25f, 1, 0.75f}},
      {"ps_1_1", "mov r0, 1-v0", {0.5f, 0.75f, 0, 0.25f}},
      {"ps_1_1", "add r0, v0_bias, c1", {0.25f, 0.5f, 1, 0.25f}},
      {"ps_1_1", "add r0, -v0_bias, c1", {0.25f, 1, 0, 0}},
      {"ps_1_1", "add r0, v0_bx2, c1", {0.25f, 0.25f, 1, 0.5f}},
      {"ps_1_1", "add r0, -v0_bx2, c2", {1, 1, 0, 0.5f}},
      {"ps_1_1", "add r0, -v0, c2", {0.5f, 0.75f, 0, 0.25f}},
      {"ps_1_1", "mov r0, v0.a", {0.75f, 0.75f, 0.75f, 0.75f}},
      {"ps_1_1", "mov r0, v0.b", {1, 1, 1, 1}},
      {"ps_1_1", "mul_x2 r0, v0, v1", {0.125f, 0.25f, 1, 1}},
      {"ps_1_1", "mul_x4 r0, v0, c1", {0.5f, 0.75f, 1, 0}},
      {"ps_1_1", "add_d2 r0, v0, v1", {0.3125f, 0.375f, 0.875f, 0.875f}},
      {"ps_1_1", "sub_sat r1, v0, v1\nadd r0, r1, c1", {0.625f, 0.75f, 0.75f, 0}},
      {"ps_1_1", "sub r1, v0, v1\nadd r0, r1, c1", {0.625f, 0.5f, 0.75f, 0}},
      {"ps_1_1", "mul r0, c3, c1", {0.25f, 0, 0.25f, 0}},  // constants read clamped to -1..1
      {"ps_1_1", "add_x4 r1, c2, c2\nadd_x4 r1, r1, r1\nmul r0, r1, c4", {0.5f, 0.5f, 0.5f, 0.5f}},  // +-8
      {"ps_1_1", "def c1, 0.5, 0.5, 0.5, 0.5\nmov r0, c1", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"ps_1_1", "def c1, 3, -2, 0.5, 0.5\nmul r0, c1, c2", {1, 0, 0.5f, 0.5f}},
      // Co-issue: both halves read the registers as before the pair.
      {"ps_1_1", "mul r0.rgb, v0, v1\n+add r0.a, v0, v1", {0.0625f, 0.125f, 0.75f, 1}},
      {"ps_1_4", "mov r0, v1\nmov r0.rgb, v0\n+mov r0.a, r0.r", {0.5f, 0.25f, 1, 0.125f}},
      // ps_1_1-1_3 texture addressing (the sampler echoes its coordinates, w = stage / 8).
      {"ps_1_1", "tex t0\nmov r0, t0", {0.25f, 0.5f, 0.75f, 0}},
      {"ps_1_1", "texcoord t3\nmov r0, t3", {1, 0.5f, 0.25f, 1}},
      {"ps_1_1", "tex t0\ntexbem t1, t0\nmov r0, t1", {0.625f, 0.375f, 0.125f, 0.125f}},
      {"ps_1_1", "tex t0\ntexbeml t1, t0\nmov r0, t1", {0.390625f, 0.234375f, 0.078125f, 0.125f}},
      {"ps_1_1", "tex t0\ntexreg2ar t1, t0\nmov r0, t1", {0, 0.25f, 0.75f, 0.125f}},
      {"ps_1_1", "tex t0\ntexreg2gb t1, t0\nmov r0, t1", {0.5f, 0.75f, 0.75f, 0.125f}},
      {"ps_1_1", "tex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2", {0.34375f, 0.53125f, 0, 0.25f}},
      {"ps_1_1", "tex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3",
       {0.34375f, 0.53125f, 0.6875f, 0.375f}},
      {"ps_1_1", "tex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\nmov r0, t2", {0, 0.1875f, 0, 0.25f}},
      {"ps_1_2", "texcoord t0\ntexreg2rgb t1, t0\nmov r0, t1", {0.25f, 0.5f, 0.75f, 0.125f}},
      {"ps_1_2", "texcoord t0\ntexdp3tex t1, t0\nmov r0, t1", {0.34375f, 0, 0, 0.125f}},
      {"ps_1_2", "texcoord t0\ntexdp3 t1, t0\nmov r0, t1", {0.34375f, 0.34375f, 0.34375f, 0.34375f}},
      {"ps_1_2", "texcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3",
       {0.34375f, 0.53125f, 0.6875f, 1}},
      {"ps_1_2", "dp4 r0, v0, v1", {1, 1, 1, 1}},
      {"ps_1_2", "cmp r0, c0, v0, v1", {0.5f, 0.5f, 1, 0.75f}},
      // ps_1_4
      {"ps_1_4", "texld r0, t0", {0.25f, 0.5f, 0.75f, 0}},
      {"ps_1_4", "texcrd r0.rgb, t1", {0.5f, 0.25f, 0.125f, 0}},
      {"ps_1_4", "texld r1, t1_dw.xyw\nmov r0, r1", {0.25f, 0.125f, 1, 0.125f}},
      {"ps_1_4", "texcrd r0.rgb, t2_dz", {0.25f, 0.5f, 0.5f, 0}},
      {"ps_1_4", "texcrd r0.rgb, t0\nphase\ntexld r1, r0\nmov r0, r1", {0.25f, 0.5f, 0.75f, 0.125f}},
      {"ps_1_4", "texcrd r0.rgb, t1\nbem r1.rg, r0, c1\nphase\ntexld r1, r1\nmov r0, r1", {0.625f, 0.4375f, 0, 0.125f}},
      {"ps_1_4", "mov r1, c2\nphase\nmov r0, r1", {1, 1, 1, 0}},  // alpha does not survive the phase
      {"ps_1_4", "mul_d4 r0, v0, c2", {0.125f, 0.0625f, 0.25f, 0.1875f}},
      {"ps_1_4", "mul_x8 r0, v0, c4", {0.25f, 0.125f, 0.5f, 0.375f}},
      {"ps_1_4", "mul_d8 r0, v0, c2", {0.0625f, 0.03125f, 0.125f, 0.09375f}},
      {"ps_1_4", "mov r0, v1_x2", {0.25f, 1, 1, 1}},
      {"ps_1_4", "add r0, -v1_x2, c2", {0.75f, 0, 0, 0}},
      {"ps_1_4", "mov r0, v0.r", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"ps_1_4", "mov r0, v0.g", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"ps_1_4", "cnd r0, v0, c2, c1", {0.25f, 0.75f, 1, 1}},
      {"ps_1_4", "mov r0.gb, v0", {0, 0.25f, 1, 0}},
      // ps_2_0
      {"ps_2_0", "texld r0, t0, s2", {0.25f, 0.5f, 0.75f, 0.25f}},
      {"ps_2_0", "texldp r0, t1, s0", {0.25f, 0.125f, 0.0625f, 0}},
      {"ps_2_0", "rcp r0, c6.x", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"ps_2_0", "rsq r0, c6.y", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"ps_2_0", "exp r0, c7.x", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"ps_2_0", "log r0, c6.x", {1, 1, 1, 1}},
      {"ps_2_0", "pow r0, c6.z, c7.y", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"ps_2_0", "frc r0, c8", {0.25f, 0.25f, 0.5f, 0}},
      {"ps_2_0", "abs r0, c7", {1, 0.5f, 0.25f, 1}},
      {"ps_2_0", "mov r0, c7_abs", {1, 0.5f, 0.25f, 1}},
      {"ps_2_0", "add r0, -c7_abs, c2", {0, 0.5f, 0.75f, 0}},
      {"ps_2_0", "min r0, v0, v1", {0.125f, 0.25f, 0.75f, 0.75f}},
      {"ps_2_0", "max r0, v0, v1", {0.5f, 0.5f, 1, 1}},
      {"ps_2_0", "nrm r0, c9", {0, 0.6f, 0.8f, 1}},
      {"ps_2_0", "sincos r0.xy, c10.x, c11, c12", {1, 0, 0, 0}},
      {"ps_2_0", "crs r0.xyz, c13, c14", {0, 0, 1, 0}},
      {"ps_2_0", "dp2add r0, v0, v1, c1.x", {0.4375f, 0.4375f, 0.4375f, 0.4375f}},
      {"ps_2_0", "cmp r0, c15, v0, v1", {0.125f, 0.25f, 1, 1}},
      {"ps_2_0", "lrp r0, v0, v1, c1", {0.1875f, 0.6875f, 0.75f, 0.75f}},
      {"ps_2_0", "mad r0, v0, v1, c1", {0.3125f, 0.875f, 1, 0.75f}},
      {"ps_2_0", "dp3 r0, v0, v1", {0.9375f, 0.9375f, 0.9375f, 0.9375f}},
      {"ps_2_0", "mov r0, v0.wzyx", {0.75f, 1, 0.25f, 0.5f}},
      {"ps_2_0", "mov r1, c3\nmul r0, r1, c4", {0.125f, 0, 0.03125f, 0.25f}},  // no clamping in 2.0
      {"ps_2_0", "m4x4 r0, v0, c16", {0.5f, 0.25f, 1, 0.75f}},
      {"ps_2_0", "m3x2 r0.xy, v0, c16", {0.5f, 0.25f, 0, 0}},
      {"ps_2_0", "mov_sat r1, c8\nmul r0, r1, c1", {0.25f, 0, 0.5f, 0}},
      {"ps_2_0", "def c1, 0.5, 0.5, 0.5, 0.5\nmov_pp r0, c1", {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const PixelCase& c : cases) {
    PixelRun run;
    // The version is wrapped in a string because comparing two character pointers would compare
    // addresses. Only ps_2_0 rows need the declarations and the final copy to oC0.
    std::string text = std::string(c.version) == "ps_2_0" ? ps20(c.code) : std::string(c.version) + "\n" + c.code + "\n";
    std::string error;
    // A row that does not build ends the test, as its output would mean nothing; a wrong value
    // below lets the remaining rows run.
    ASSERT_TRUE(run.run(text, &error)) << c.version << " " << c.code << ": " << error;
    // The inputs are equal in all lanes, so one lane is enough. Lane 5 lies in the second quad,
    // which also shows that the program gets past the first four.
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(run.io.out_color.c[i][5], c.expected[i]) << c.version << " " << c.code << " component " << i;
  }
}

TEST(PixelProgram, ReflectionAndDepthOutputs) {
  // Normal (0, 0.5, 0.5) from the rows of a unit matrix: the reflected eye (0, 0, 1) is (0, 1, 0).
  for (const char* code : {"texcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c5\nmov r0, t3",
                           "texcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3"}) {
    PixelRun run;
    // This normal is not of unit length, so the reflection must divide by N.N: 2 * 0.5 / 0.5 * (0,
    // 0.5, 0.5) - (0, 0, 1) = (0, 1, 0).
    set_all(run.io.texcoord[0], {0, 0.5f, 0.5f, 1});
    set_all(run.io.texcoord[1], {1, 0, 0, 0});
    set_all(run.io.texcoord[2], {0, 1, 0, 0});
    // The w of t1, t2 and t3 form the eye vector (0, 0, 1) for texm3x3vspec. It equals c5, so both
    // variants share one expected result.
    set_all(run.io.texcoord[3], {0, 0, 1, 1});
    std::string error;
    ASSERT_TRUE(run.run(std::string("ps_1_1\n") + code, &error)) << error;
    EXPECT_VEC4(lane(run.io.out_color, 0), {0, 1, 0, 0.375f});
  }
  struct DepthCase {
    std::string text;
    float depth;
  };
  // texm3x2depth divides two dot products: t0.t1 = 0.125 + 0.125 + 0.09375 = 0.34375 and t0.t2 =
  // 0.03125 + 0.125 + 0.375 = 0.53125. texdepth divides red by green, 0.125 / 0.25 = 0.5. The last
  // row expects the 0.75 that the constructor stored.
  const DepthCase depth_cases[] = {
      {"ps_1_3\ntexcoord t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, v0", 0.34375f / 0.53125f},
      {"ps_1_4\ntexcrd r5.rgb, t2\ntexdepth r5\nmov r0, v0", 0.5f},
      {ps20("mov r0, v0\nmov oDepth, c6.z"), 0.25f},
      {ps20("mov r0, v0\nmov oDepth, c6.x"), 1.0f},  // saturated
      {"ps_1_1\nmov r0, v0", 0.75f},                 // untouched
  };
  for (const DepthCase& c : depth_cases) {
    PixelRun run;
    std::string error;
    ASSERT_TRUE(run.run(c.text, &error)) << c.text << ": " << error;
    EXPECT_FLOAT_EQ(run.io.depth[2], c.depth) << c.text;
  }
}

TEST(PixelProgram, TexkillDiscardsLanesByTheirOwnValues) {
  struct KillCase {
    std::string text;
    int texcoord;
  };
  const KillCase cases[] = {
      {"ps_1_1\ntexkill t1\nmov r0, v0", 1},
      {"ps_1_4\ntexcrd r2.rgb, t1\nphase\ntexkill r2\nmov r0, v0", 1},
      {"ps_1_4\ntexkill t1\nmov r0, v0", 1},
      {ps20("texkill t1\nmov r0, v0"), 1},
  };
  for (const KillCase& c : cases) {
    PixelRun run;
    // Lane l has a negative component in lanes 1 (x), 2 (y) and 6 (z); w is never tested
    // by ps_1_x and lane 7's negative w only kills in ps_2_0.
    for (int l = 0; l < shader::kLanes; ++l) set_lane(run.io.texcoord[1], l, {0.5f, 0.5f, 0.5f, 1});
    set_lane(run.io.texcoord[1], 1, {-0.25f, 0.5f, 0.5f, 1});
    // A tiny negative value must kill as surely as a large one, so the test has to be exact
    // against zero.
    set_lane(run.io.texcoord[1], 2, {0.5f, -0.001f, 0.5f, 1});
    set_lane(run.io.texcoord[1], 6, {0.5f, 0.5f, -1, 1});
    // Zeros in x, y and z must not kill, which leaves the negative w as the only possible cause in
    // this lane.
    set_lane(run.io.texcoord[1], 7, {0, 0, 0, -1});
    std::string error;
    ASSERT_TRUE(run.run(c.text, &error)) << c.text << ": " << error;
    // Inside the loop this name hides the function ps20, which was needed only to build the table.
    bool ps20 = c.text.rfind("ps_2_0", 0) == 0;
    // Bit l stands for lane l: lanes 1, 2 and 6 give 0x02 + 0x04 + 0x40 = 0x46, and lane 7 adds
    // 0x80 for 0xC6.
    EXPECT_EQ(run.io.killed, ps20 ? 0xC6u : 0x46u) << c.text;
  }
}

TEST(PixelProgram, PerLaneSelectAndQuadDerivatives) {
  PixelRun run;
  // Two quads with texture coordinates growing by 1/16 per pixel in x and 1/8 in y.
  for (int l = 0; l < shader::kLanes; ++l) {
    // Within a quad bit 0 of the lane steps right and bit 1 steps down; bit 2 moves to the second
    // quad, two pixels to the right. Lane 5 is therefore x = 3, y = 0.
    int x = (l & 1) + (l >> 2) * 2, y = (l >> 1) & 1;
    set_lane(run.io.texcoord[0], l, {float(x) / 16.0f, float(y) / 8.0f, 0, 1});
    set_lane(run.io.color[0], l, {float(l) / 8.0f, 0.5f, 0, 1});
  }
  std::string error;
  // Nothing reads r1: the texld is there so that the sampler records its derivatives. The colour
  // comes from the cmp alone, where lane 2 gives 0.25 - 0.25 = 0 and counts as passing.
  ASSERT_TRUE(run.run("ps_1_4\ntexld r1, t0\nsub r2, v0, c1.r\ncmp r0, r2, c2, c1\n", &error)) << error;
  EXPECT_FLOAT_EQ(run.sampler.last_ddx, 1.0f / 16.0f);
  EXPECT_FLOAT_EQ(run.sampler.last_ddy, 1.0f / 8.0f);
  // v0.r - 0.25 >= 0 from lane 2 on.
  for (int l = 0; l < shader::kLanes; ++l) EXPECT_FLOAT_EQ(run.io.out_color.c[0][l], l >= 2 ? 1.0f : 0.25f) << l;

  PixelRun bias;
  ASSERT_TRUE(bias.run(ps20("texldb r0, t2, s1"), &error)) << error;
  // The bias is the w of t2, 0.5. It must not disturb the coordinates, which come back unchanged
  // below.
  EXPECT_FLOAT_EQ(bias.sampler.last_bias, 0.5f);
  EXPECT_VEC4(lane(bias.io.out_color, 0), {0.125f, 0.25f, 0.5f, 0.125f});
}

TEST(PixelProgram, ProjectedStagesDivideTexByTheirLastCoordinate) {
  struct Case {
    bool projected;
    uint8_t component;
    Vec4 expected;
  };
  // t2 = (0.125, 0.25, 0.5, 0.5); the sampler echoes the coordinates.
  const Case cases[] = {
      {false, 3, {0.125f, 0.25f, 0.5f, 0.25f}},
      {true, 3, {0.25f, 0.5f, 1, 0.25f}},
      {true, 2, {0.25f, 0.5f, 0.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    PixelRun run;
    run.context.stage[2].projected = c.projected;
    run.context.stage[2].projected_component = c.component;
    std::string error;
    ASSERT_TRUE(run.run("ps_1_1\ntex t2\nmov r0, t2\n", &error)) << error;
    EXPECT_VEC4(lane(run.io.out_color, 4), c.expected);
  }
  // texld in ps_1_4 and ps_2_0 ignores the stage flag.
  PixelRun run;
  // The result has to stay at 0.125, 0.25, 0.5; a division by w would double it.
  run.context.stage[2].projected = true;
  std::string error;
  ASSERT_TRUE(run.run("ps_1_4\ntexld r2, t2\nmov r0, r2\n", &error)) << error;
  EXPECT_VEC4(lane(run.io.out_color, 4), {0.125f, 0.25f, 0.5f, 0.25f});
}

TEST(PixelProgram, InfoReportsWhatThePipelineFeeds) {
  // The reported values are bit masks by register number. texkill and texcoord read coordinates
  // without sampling, so t0 to t2 give 1 + 2 + 4 = 7 while only sampler bit 0 is set; v1 alone
  // gives 2.
  auto p = build("ps_1_1\ntex t0\ntexkill t1\ntexcoord t2\nmul r0, t0, v1\n", shader::Kind::Pixel);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->info().samplers_used, 1);
  EXPECT_EQ(p->info().texcoords_read, 7);
  EXPECT_EQ(p->info().colors_read, 2);
  EXPECT_TRUE(p->info().uses_texkill);
  EXPECT_FALSE(p->info().writes_depth);
  EXPECT_FALSE(p->info().uses_bump_env);
  for (const char* bump : {"ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n",
                           "ps_1_4\ntexcrd r0.rgb, t1\nbem r1.rg, r0, c1\nphase\ntexld r1, r1\nmov r0, r1\n"}) {
    auto b = build(bump, shader::Kind::Pixel);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->info().uses_bump_env) << bump;
  }

  // The masks follow use, not declaration: the prologue declares t0 to t3 and s0 to s2, yet only
  // t3 (8) and s2 (4) are reported.
  auto q = build(ps20("texld r0, t3, s2\nmov oDepth, r0.x"), shader::Kind::Pixel);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->info().samplers_used, 4);
  EXPECT_EQ(q->info().texcoords_read, 8);
  EXPECT_TRUE(q->info().writes_depth);
  // The input list, unlike the masks, counts every declared input: four texture coordinates and
  // two colours.
  EXPECT_EQ(q->info().inputs.size(), 6u);
}

}  // namespace
}  // namespace shader_test
