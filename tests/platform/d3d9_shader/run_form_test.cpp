// The pre-decoded run form against the general interpreter: every program of the tables runs
// through both on the same awkward lanes (negative, above one, tiny, huge, NaN, infinity)
// and the results must agree bit for bit.
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Lane values: each lane takes the value pattern shifted by lane and component.
const float kValues[] = {0.5f, -0.75f, 1.5f, 0.0f, -0.0f, 3.0f, 0.25f, 1e-30f, -9.5f, 0.125f, 1.0f,
                         kNan, -2.0f, 0.875f, 12.0f, kInf, 0.0625f, -kInf, 0.4f, 0.6f};
// Derived from the table, so the modulus in every fill below follows when a value is added. With
// the present 20 entries, index 11 is the NaN, 15 and 17 the infinities.
constexpr int kValueCount = int(sizeof kValues / sizeof kValues[0]);

// Steps 7, 3 and 5 spread seed, component and lane over the table; seed 1, component 2, lane 3
// gives 7 + 6 + 15 = 28, 28 % 20 = 8, so -9.5. The lane step returns to the same entry after four
// lanes. The seed must not be negative, or the index would be too.
void fill_awkward(shader::Lanes4& r, int seed) {
  for (int c = 0; c < 4; ++c)
    for (int l = 0; l < shader::kLanes; ++l) r.c[c][l] = kValues[(seed * 7 + c * 3 + l * 5) % kValueCount];
}

// Compares bytes because float equality would fail on two identical NaNs and would let 0.0 pass
// for -0.0.
bool same_bits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Reports which sampler read what, and sees whether derivatives came along.
class RecordingSampler : public shader::TextureSampler {
 public:
  // Folds everything the request carries into the returned texel, so a difference in coordinates,
  // bias, sampler number or derivatives between the two paths shows up in the colour.
  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    // Both pointers must be set; with either one null, the derivative term below is left out
    // instead of being read.
    with_derivatives = request.ddx && request.ddy;
    for (int l = 0; l < shader::kLanes; ++l) {
      // The change of u along x plus the change of v along y, so one channel covers both arrays.
      float dx = with_derivatives ? request.ddx[0][l] + request.ddy[1][l] : 0.0f;
      out->c[0][l] = request.coord->c[0][l] + dx;
      out->c[1][l] = request.coord->c[1][l];
      out->c[2][l] = request.lod_bias ? request.lod_bias[l] : request.coord->c[2][l];
      // Sampler 3 adds 0.375 to the fourth coordinate, which tells reads of the same coordinates
      // through different samplers apart.
      out->c[3][l] = float(request.sampler) * 0.125f + request.coord->c[3][l];
    }
  }
  // Mutable because sample is const in the interface.
  mutable bool with_derivatives = false;
};

// The context points into k and sampler of the same object, so an Inputs must outlive the runs
// that use its context; a copy would still point at the original's members.
struct Inputs {
  Constants k;
  shader::PixelContext context;
  RecordingSampler sampler;
  explicit Inputs(int seed) {
    // Consecutive registers take consecutive groups of four, repeating after five registers. With
    // seed 0, c2 holds -9.5, 0.125, 1 and NaN.
    for (int i = 0; i < 32; ++i)
      for (int c = 0; c < 4; ++c) k.reg[i][c] = kValues[(seed + i * 4 + c) % kValueCount];
    context.constants = k.reg;
    context.sampler = &sampler;
    // The bump and luminance values differ from 0 and 1, so a path that skipped them would give
    // other results in the texbem, texbeml and bem programs.
    for (int s = 0; s < 8; ++s) {
      context.stage[s].bump_matrix[0] = 0.5f;
      context.stage[s].bump_matrix[1] = -0.25f;
      context.stage[s].bump_matrix[3] = 0.75f;
      context.stage[s].luminance_scale = 0.5f;
      context.stage[s].luminance_offset = 0.25f;
    }
  }
};

// Runs one program for six seeds through both paths and compares colour, kill mask and depth. A
// program that fails to build ends only this call, so the caller's loop goes on to the next one.
void expect_same_pixels(const std::string& text, uint16_t derivatives = 0xFFFF, bool projected = false) {
  SCOPED_TRACE(text);
  std::string error;
  auto program = build(text, shader::Kind::Pixel, &error);
  ASSERT_TRUE(program) << error;
  for (int seed = 0; seed < 6; ++seed) {
    Inputs in(seed);
    // One bit per sampler: bit n decides whether sampler n is given derivatives.
    in.context.derivatives = derivatives;
    in.context.stage[1].projected = projected;
    in.context.stage[1].projected_component = 2;
    shader::PixelLanes fast, reference;
    for (int i = 0; i < 2; ++i) fill_awkward(fast.color[i], seed + i);
    for (int i = 0; i < shader::kTexcoords; ++i) fill_awkward(fast.texcoord[i], seed * 3 + i + 2);
    for (int l = 0; l < shader::kLanes; ++l) fast.depth[l] = 0.125f * float(l);
    // 0xA5 sets bits 0, 2, 5 and 7, a mask that is neither full nor empty.
    fast.live = reference.live = 0xA5;
    // Only the inputs are copied, byte for byte, so both runs start from the same NaNs and signed
    // zeros while each keeps its own outputs.
    std::memcpy(reference.color, fast.color, sizeof fast.color);
    std::memcpy(reference.texcoord, fast.texcoord, sizeof fast.texcoord);
    // Depth is input and output at once. Without the same starting values, a program that never
    // writes oDepth would fail the comparison at the end.
    std::memcpy(reference.depth, fast.depth, sizeof fast.depth);
    program->run_pixels(in.context, fast);
    program->run_pixels_reference(in.context, reference);
    EXPECT_TRUE(same_bits(&fast.out_color, &reference.out_color, sizeof fast.out_color)) << "seed " << seed;
    EXPECT_EQ(fast.killed, reference.killed) << "seed " << seed;
    EXPECT_TRUE(same_bits(fast.depth, reference.depth, sizeof fast.depth)) << "seed " << seed;
  }
}

TEST(RunForm, PixelProgramsMatchTheGeneralInterpreter) {
  const char* programs[] = {
      // ps_1_1-1_3: masks, co-issue (with and without a hazard), shifts, source modifiers,
      // constants clamped on read, registers read before they are written.
      "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nmul r0.rgb, r0, c0\n",
      "ps_1_1\ntex t0\ntex t1\nmad_x2 r0, t0_bx2, t1_bias, -v1\nadd_d2 r1.rgb, 1-r0, c3\n+sub_sat r1.a, r0, c2\n"
      "lrp r0, c1, r1, v0\n",
      "ps_1_1\nmov r0.rgb, v0\n",  // alpha of r0 never written
      "ps_1_1\nmov r1.a, c4\nmul_x4 r0.rgb, r1, v1\n+add r0.a, r0, c5\n",  // co-issue reading the first half
      "ps_1_2\ntex t0\ncmp r0, t0_bias, c0, -c1\ndp4 r1, v0, c2\ncnd r0.rgb, r0.a, r1, v1\n",
      "ps_1_1\ntex t0\ntexcoord t1\ndp3_sat r0, t0_bx2, t1\nmul r0.rgb, r0, c6\n",
      "ps_1_1\ntex t0\ntexbem t1, t0\ntexbeml t2, t1\nadd r0, t1, t2\n",
      "ps_1_1\ntexcoord t0\ntexkill t0\nmov r0, t0.a\n",
      "ps_1_1\ntex t1\nmov r0, t1\n",  // projected stage coordinates when the stage says so
      // ps_1_4: replicate swizzles, _x2 sources, _dz / _dw coordinates, both phases.
      "ps_1_4\ntexld r0, t0\ntexcrd r1.rgb, t1_dw.xyw\nmul_x8 r2, r0.g, c0\nmad_d4 r3, r1_x2, r2.r, -r0\n"
      "phase\ntexld r4, r3_dz\nadd r0, r4, r2\n",
      "ps_1_4\ntexcrd r0.rgb, t0\nbem r1.rg, c0, r0\nphase\ntexld r2, r1\nmov r0, r2\n",
      // ps_2_0: every specialised operation, masks, swizzles, abs, saturate, projected and biased reads.
      "ps_2_0\ndcl t0\ndcl t1\ndcl v0\ndcl_2d s0\ndcl_2d s3\n"
      "texld r0, t0, s0\ntexldp r1, t1, s3\ntexldb r2, t0.yxwz, s0\n"
      "add r3, r0, -r1_abs\nsub r3.xz, r3.wzyx, c0.x\nmul r4, r2, v0.zzxy\nmad_sat r5.yw, r4, c1, r3\n"
      "min r6, r5, r0\nmax r6.x, r6.y, -r2\nabs r7, r6\nlrp r8.xyz, c2, r7, r4\ncmp r9, r8, r7, -c3\n"
      "dp3 r10.x, r9, c4\ndp4 r10.y, r9, r8_abs\ndp2add r10.zw, r9, c5, c6.x\nrcp r11.x, r10.x\n"
      "rsq r11.yz, r10.wwzy\nadd r0, r10, r11\nmul oC0, r0, r9\n",
      "ps_2_0\ndcl t0.xy\ndcl_2d s0\ndef c7, 0.5, -1, 2, 0\ntexld r0, t0, s0\nfrc r1, r0\nexp r2.x, c7.w\n"
      "log r2.y, r0.x\npow r2.zw, r0.y, c7.z\nnrm r3.xyz, r0\ncrs r4.xyz, r3, c7\nsincos r5.xy, r0.z, c0, c1\n"
      "texkill r1\nmov r5.zw, r2\nadd r0, r4, r5\nmov oC0, r0\nmov oDepth.x, r2.x\n",
  };
  for (const char* p : programs) expect_same_pixels(p);
  // Samplers that need no derivatives get none; the colours still agree with the interpreter
  // given the same context.
  for (const char* p : programs) expect_same_pixels(p, 0x0000, true);
}

// Two samplers read the same coordinates, but the mask 0x2 asks for derivatives for sampler 1
// only.
TEST(RunForm, DerivativesReachOnlyTheSamplersThatUseThem) {
  auto program = build("ps_2_0\ndcl t0\ndcl_2d s0\ndcl_2d s1\ntexld r0, t0, s0\ntexld r1, t0, s1\n"
                       "add oC0, r0, r1\n",
                       shader::Kind::Pixel);
  ASSERT_TRUE(program);
  struct PerSampler : shader::TextureSampler {
    void sample(const shader::SampleRequest& r, shader::Lanes4* out) const override {
      // The array has two entries, so the program may use only s0 and s1.
      got[r.sampler] = r.ddx != nullptr && r.ddy != nullptr;
      if (got[r.sampler]) ddx0 = r.ddx[0][0], ddy1 = r.ddy[1][3];
      std::memset(out, 0, sizeof *out);
    }
    // Starts as true so that the false expected for sampler 0 can only come from a call without
    // derivatives. For sampler 1 the call is proved by ddx0 and ddy1, which start at 0.
    mutable bool got[2] = {true, true};
    mutable float ddx0 = 0, ddy1 = 0;
  } sampler;
  Inputs in(0);
  // Replaces the recording sampler that the Inputs constructor installed, so it has to come after
  // it.
  in.context.sampler = &sampler;
  in.context.derivatives = 0x2;
  shader::PixelLanes io;
  // u = x / 4 and v = y / 8 over each quad.
  for (int l = 0; l < shader::kLanes; ++l) {
    // Lanes 0 and 1 are the upper pair of a quad, 2 and 3 the lower. u goes from 0 to 0.25 across
    // a pair and v from 0 to 0.125 between pairs; these are exact in binary, so the checks below
    // can use plain equality.
    io.texcoord[0].c[0][l] = float(l & 1) * 0.25f;
    io.texcoord[0].c[1][l] = float((l >> 1) & 1) * 0.125f;
  }
  program->run_pixels(in.context, io);
  EXPECT_FALSE(sampler.got[0]);
  EXPECT_TRUE(sampler.got[1]);
  EXPECT_EQ(sampler.ddx0, 0.25f);
  EXPECT_EQ(sampler.ddy1, 0.125f);
}

TEST(RunForm, VertexProgramsMatchTheGeneralInterpreter) {
  const char* programs[] = {
      "vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_texcoord v2\n"
      "m4x4 oPos, v0, c0\nm3x3 r0.xyz, v1, c4\ndp3 r1.x, r0, r0\nrsq r1.x, r1.x\nmul r0, r0, r1.x\n"
      "dp3 r2.x, r0, c8\ndp3 r2.y, r0, c9\nmov r2.w, c10.w\nlit r3, r2\nmov r8, c12\nmad r4, r3.y, c11, r8\n"
      "mad oD0, r3.z, c13, r4\nmov oD1, c14\nmov r8, c16\nmad r5, v2, c15, r8\nmov oT0, r5\nm4x4 r6, v0, c20\n"
      "rcp r6.w, r6.w\nmul oT1, r6, r6.w\ndp4 r7.x, v0, c17\nmax r7.x, r7.x, c10.x\nmov oFog, r7.x\n",
      // Partial writes leave defaults; relative constants, the address register and
      // swizzled, negated sources through both paths.
      "vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos.xy, v0.yxzw\nmov oD0.rb, -v1\nmov oT2.y, v1.w\n"
      "mov a0.x, v1.x\nadd r0, c[a0.x + 3], -v0\nmov oT1.zw, r0\nmov r7, v1\nsge r1, v0, r7\nslt r2.yz, r7, -v0\n"
      "min r3, r1, r2\nmax r3.w, r3.x, v0\nmov oD1.w, r3\nexpp r4, v0.x\nlogp r5.x, v1.y\n"
      "frc r6.xy, v0\nsub oT3, r4, r5.x\nmov oPts.x, r6.y\n",
  };
  for (const char* text : programs) {
    SCOPED_TRACE(text);
    std::string error;
    auto program = build(text, shader::Kind::Vertex, &error);
    // Unlike in expect_same_pixels, a failure here leaves the whole test, and later programs do
    // not run.
    ASSERT_TRUE(program) << error;
    for (int seed = 0; seed < 6; ++seed) {
      Constants k;
      for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 4; ++c) k.reg[i][c] = kValues[(seed + i * 3 + c) % kValueCount];
      shader::VertexLanes fast, reference;
      // The x of v1 always lands on entries 2, 7, 12 or 17, so a0.x in the second program is
      // loaded from 1.5, 1e-30, -2 and -infinity in different lanes, and relative addressing is
      // tried with negative and unbounded offsets.
      for (int i = 0; i < 3; ++i) fill_awkward(fast.input[i], seed * 5 + i);
      std::memcpy(reference.input, fast.input, sizeof fast.input);
      program->run_vertices(k.reg, fast);
      program->run_vertices_reference(k.reg, reference);
      // Every output is compared whether or not the program writes it, so the defaults left by
      // partial writes such as oPos.xy must agree too.
      EXPECT_TRUE(same_bits(&fast.position, &reference.position, sizeof fast.position)) << seed;
      EXPECT_TRUE(same_bits(fast.color, reference.color, sizeof fast.color)) << seed;
      EXPECT_TRUE(same_bits(fast.texcoord, reference.texcoord, sizeof fast.texcoord)) << seed;
      EXPECT_TRUE(same_bits(fast.fog, reference.fog, sizeof fast.fog)) << seed;
      EXPECT_TRUE(same_bits(fast.point_size, reference.point_size, sizeof fast.point_size)) << seed;
    }
  }
}

}  // namespace
}  // namespace shader_test
