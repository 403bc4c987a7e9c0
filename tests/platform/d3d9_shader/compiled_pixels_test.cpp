// Compiled pixel routines against the interpreter: programs of the tables and random ones,
// on awkward lanes (NaN, infinities, signed zeros, values far outside 0..1), through the
// device's sampler and through inline one-level reads of every addressing kind, must give
// the interpreter's colours, depths and kills bit for bit, whether the routine reads the
// textures itself (prepared for the sampler states) or through the interpreter's sample step; programs the compiler leaves
// to the interpreter must still run there.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/jit/routine_switch.h"
#include "platform/d3d9/shader/level_read.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

namespace jit = platform::d3d9::jit;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Routines leave out the interpreter's multiplications by one, which quiet a signalling NaN:
// every output still comes out the same (each is clamped, and NaN clamps to the lower bound).
const float kSignalling = std::numeric_limits<float>::signaling_NaN();

// Values that expose differences between implementations: both zeros, NaNs, infinities, very small
// and very large magnitudes, and ordinary numbers inside and outside 0..1. There are 23, a prime,
// so the steps used to index the table do not fall into a short cycle.
const float kValues[] = {0.5f, -0.75f, 1.5f, 0.0f, -0.0f, 3.0f, 0.25f, 1e-30f, -9.5f, 0.125f, 1.0f,
                         kNan, -2.0f, 0.875f, 12.0f, kInf, 0.0625f, -kInf, 0.4f, 0.6f, 1e30f, -1.0f, kSignalling};
constexpr int kValueCount = int(sizeof kValues / sizeof kValues[0]);

// The tests expect compiled routines only on processors with AVX2. Elsewhere the same programs
// must report that they are not compiled and still give the right results.
bool have_avx2() { return __builtin_cpu_supports("avx2"); }

// Returns a colour made from its coordinates and whether derivatives came.
class MixingSampler : public shader::TextureSampler {
 public:
  // Each output channel depends on different parts of the request, so passing the wrong
  // coordinate, derivative, bias or sampler number changes the colour. Sampler 3, for example,
  // adds 0.375 to the last channel.
  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    const bool d = request.ddx && request.ddy;
    for (int l = 0; l < shader::kLanes; ++l) {
      out->c[0][l] = request.coord->c[0][l] * 0.5f + (d ? request.ddx[0][l] - request.ddy[1][l] : 0.0f);
      out->c[1][l] = request.coord->c[1][l];
      // The bias takes the place of the third coordinate when there is one, so a lost bias shows
      // up as a different channel.
      out->c[2][l] = request.lod_bias ? request.lod_bias[l] : request.coord->c[2][l];
      out->c[3][l] = float(request.sampler) * 0.125f + request.coord->c[3][l];
    }
  }
};

// How texture reads are made in a run.
// OneLevelLinearWide: a 64-texel-wide level at the power-of-two stages, where the bilinear
// taps of most blocks lie side by side in the row and some wrap or clamp between them.
enum class Reads { Sampler, NoDerivatives, OneLevelPoint, OneLevelLinear, OneLevelLinearWide, NoSampler };

bool one_level(Reads reads) {
  return reads == Reads::OneLevelPoint || reads == Reads::OneLevelLinear || reads == Reads::OneLevelLinearWide;
}

// One complete set of inputs, made only from the seed and the kind of reads, so two Runs built
// with the same arguments start out identical. The context points into the object's own constants,
// sampler and levels, so a Run must stay where it was built and not be copied.
struct Run {
  Constants k;
  MixingSampler sampler;
  std::vector<uint32_t> texels;
  shader::LevelRead levels[8];
  shader::PixelContext context;
  shader::PixelLanes lanes;

  Run(int seed, Reads reads) {
    // i * 4 + c counts up by one, so the 128 components go through the whole value table several
    // times, starting at the seed.
    for (int i = 0; i < 32; ++i)
      for (int c = 0; c < 4; ++c) k.reg[i][c] = kValues[(seed + i * 4 + c) % kValueCount];
    context.constants = k.reg;
    context.sampler = reads == Reads::NoSampler ? nullptr : &sampler;
    context.derivatives = reads == Reads::NoDerivatives ? 0 : 0xFFFF;
    // Odd seeds project stage 1 by component 3; even seeds leave it unprojected.
    context.stage[1].projected = seed % 2 == 1;
    context.stage[1].projected_component = uint8_t(2 + seed % 2);
    const bool wide = reads == Reads::OneLevelLinearWide;
    // Filled completely before data() is taken below, because a growing vector may move its
    // storage. The sizes cover the largest level of each kind: 6 * 5 = 30 texels, or 64 * 4 = 256
    // out of the 320 made for the wide reads. The unsigned multiplication wraps by design of the
    // type.
    for (uint32_t i = 0; i < (wide ? 64 * 5 : 6 * 5); ++i) texels.push_back(i * 0x9E3779B9u + 0x2468ACE1u);
    if (one_level(reads)) {
      context.one_level = 0xFF;
      context.levels = levels;
      const uint8_t modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, D3DTADDRESS_MIRROR,
                               D3DTADDRESS_MIRRORONCE};
      for (int s = 0; s < 8; ++s) {
        platform::d3d9::LevelSampler& L = levels[s].level;
        L.texels = texels.data();
        L.w = s % 2 ? 6 : wide ? 64 : 4;  // a power of two and not
        L.h = s % 2 ? 5 : 4;
        // The two axes step through the five modes at different rates, so stages combine unlike
        // modes: with seed 0, stage 1 has CLAMP across and MIRROR down. Another seed shifts all
        // the pairs.
        L.address_u = modes[(s + seed) % 5];
        L.address_v = modes[(s * 3 + seed) % 5];
        // Must be set when either axis uses the border, since a read can leave the texture along
        // one axis alone.
        L.border_mode = L.address_u == D3DTADDRESS_BORDER || L.address_v == D3DTADDRESS_BORDER;
        L.border = 0x80FF4020u;
        // Only stage 3 forces alpha to one and only stage 5 decodes sRGB, so a routine that
        // applies a flag to the wrong stage differs from the interpreter.
        L.alpha_one = s == 3;
        L.wf = platform::d3d9::splat(float(L.w));
        L.hf = platform::d3d9::splat(float(L.h));
        levels[s].linear = reads == Reads::OneLevelLinear || wide;
        levels[s].srgb = s == 5;
      }
    }
    for (int i = 0; i < 2; ++i) fill(lanes.color[i], seed + i, false);
    // Sets 0 to 3 get the awkward values and the later ones tame coordinates, so programs that
    // read t5 sample near the texture, while t0 and t1 also bring NaN and infinities to the reads.
    for (int i = 0; i < shader::kTexcoords; ++i) fill(lanes.texcoord[i], seed * 3 + i + 2, i >= 4);
    // Starts at -0.25 and rises by 0.125 per lane, so some depths lie below zero.
    for (int l = 0; l < shader::kLanes; ++l) lanes.depth[l] = 0.125f * float(l) - 0.25f;
    // Binary 10100101: lanes 0, 2, 5 and 7 are live and the others are not, so the code has to
    // cope with a mixed mask.
    lanes.live = 0xA5;
  }

  // Awkward values, or (tame) coordinates a little outside 0..1 for the one-level reads.
  static void fill(shader::Lanes4& r, int seed, bool tame) {
    // The tame values are 0 to 28 times 0.11, minus 0.9, which is about -0.9 to 2.18: enough to
    // use each address mode on both sides of the texture.
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < shader::kLanes; ++l)
        r.c[c][l] = tame ? float((seed * 13 + c * 7 + l * 5) % 29) * 0.11f - 0.9f
                         : kValues[(seed * 7 + c * 3 + l * 5) % kValueCount];
  }
};

// Compares bytes and not floats, because NaN is unequal to itself and 0.0 equals -0.0; only the
// bits tell whether two results are truly the same.
bool same_bits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Runs the program compiled (with and without a routine prepared for the sampler states),
// interpreted and through the general interpreter on the same inputs; all must agree (the general interpreter reads every texture through the
// sampler, so it is left out where the others read one level inline).
void expect_same_runs(const shader::Program& program, const std::string& label) {
  const Reads kReads[] = {Reads::Sampler,        Reads::NoDerivatives,      Reads::OneLevelPoint,
                          Reads::OneLevelLinear, Reads::OneLevelLinearWide, Reads::NoSampler};
  for (Reads reads : kReads) {
    for (int seed = 0; seed < 4; ++seed) {
      // Running a program writes into the lanes, so each way of running gets a Run of its own with
      // the same inputs.
      Run compiled(seed, reads), prepared(seed, reads), interpreted(seed, reads), reference(seed, reads);
      program.run_pixels(compiled.context, compiled.lanes);
      // Preparation has to follow the set-up of the context, as it picks the routine for the
      // sampler states found there. A routine must be present exactly when the program counts as
      // compiled.
      program.prepare_pixels(prepared.context);
      EXPECT_EQ(prepared.context.prepared_routine != nullptr, program.pixels_compiled());
      program.run_pixels(prepared.context, prepared.lanes);
      program.run_pixels_interpreted(interpreted.context, interpreted.lanes);
      program.run_pixels_reference(reference.context, reference.lanes);
      const std::string where = label + " reads " + std::to_string(int(reads)) + " seed " + std::to_string(seed);
      EXPECT_TRUE(same_bits(&compiled.lanes.out_color, &interpreted.lanes.out_color, sizeof compiled.lanes.out_color))
          << where;
      EXPECT_TRUE(same_bits(&prepared.lanes.out_color, &interpreted.lanes.out_color, sizeof compiled.lanes.out_color))
          << where << " (prepared for the sampler states)";
      EXPECT_TRUE(same_bits(prepared.lanes.depth, interpreted.lanes.depth, sizeof compiled.lanes.depth)) << where;
      EXPECT_TRUE(same_bits(compiled.lanes.depth, interpreted.lanes.depth, sizeof compiled.lanes.depth)) << where;
      EXPECT_EQ(compiled.lanes.killed, interpreted.lanes.killed) << where;
      if (one_level(reads)) continue;
      EXPECT_TRUE(same_bits(&compiled.lanes.out_color, &reference.lanes.out_color, sizeof compiled.lanes.out_color))
          << where;
      EXPECT_TRUE(same_bits(compiled.lanes.depth, reference.lanes.depth, sizeof compiled.lanes.depth)) << where;
      EXPECT_EQ(compiled.lanes.killed, reference.lanes.killed) << where;
    }
  }
}

// Checks for each program of the table whether it is compiled, and then that all ways of running
// it agree, including the programs that stay in the interpreter.
TEST(CompiledPixels, TableProgramsMatchTheInterpreter) {
  struct Case {
    const char* text;
    bool compiled;  // the compiler translates all of it
  };
  // The rows cover several shader models and corner cases, such as a reciprocal of zero through
  // c7.w, a result whose alpha is not written, paired colour and alpha instructions, and kills on
  // part of a register.
  const Case cases[] = {
      {"ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nmul r0.rgb, r0, c0\n", true},
      {"ps_1_1\ntex t0\ntex t1\nmad_x2 r0, t0_bx2, t1_bias, -v1\nadd_d2 r1.rgb, 1-r0, c3\n+sub_sat r1.a, r0, c2\n"
       "lrp r0, c1, r1, v0\n", true},
      {"ps_1_1\nmov r0.rgb, v0\n", true},
      {"ps_1_1\nmov r1.a, c4\nmul_x4 r0.rgb, r1, v1\n+add r0.a, r0, c5\n", true},
      {"ps_1_2\ntex t0\ncmp r0, t0_bias, c0, -c1\ndp4 r1, v0, c2\ncnd r0.rgb, r0.a, r1, v1\n", true},
      {"ps_1_1\ntex t0\ntexcoord t1\ndp3_sat r0, t0_bx2, t1\nmul r0.rgb, r0, c6\n", true},
      {"ps_1_1\ntex t1\nmov r0, t1\n", true},
      {"ps_1_4\ntexld r0, t0\ntexcrd r1.rgb, t2\nmul_x8 r2, r0.g, c0\nmad_d4 r3, r1_x2, r2.r, -r0\n", true},
      {"ps_2_0\ndcl t0\ndcl t1\ndcl v0\ndcl_2d s0\ndcl_2d s3\n"
       "texld r0, t0, s0\ntexldp r1, t1, s3\ntexldb r2, t0.yxwz, s0\n"
       "add r3, r0, -r1_abs\nsub r3.xz, r3.wzyx, c0.x\nmul r4, r2, v0.zzxy\nmad_sat r5.yw, r4, c1, r3\n"
       "min r6, r5, r0\nmax r6.x, r6.y, -r2\nabs r7, r6\nlrp r8.xyz, c2, r7, r4\ncmp r9, r8, r7, -c3\n"
       "dp3 r10.x, r9, c4\ndp4 r10.y, r9, r8_abs\ndp2add r10.zw, r9, c5, c6.x\nrcp r11.x, r10.x\n"
       "rsq r11.yz, r10.wwzy\nadd r0, r10, r11\nmul oC0, r0, r9\n", true},
      {"ps_2_0\ndcl t0\ndcl v0\ndef c7, 0.5, -1, 2, 0\nmin r0, t0, c7.x\nmax r1, v0, c7.y\nadd r0, r0, r1\n"
       "rcp r2.x, c7.w\nrsq r2.y, -c7.y\nmov r2.zw, t0.x\nmul r0, r0, r2\nmov oC0, r0\nmov oDepth, t0.y\n", true},
      {"ps_1_1\ntexcoord t0\ntexkill t0\nmov r0, t0.a\n", true},
      {"ps_2_0\ndcl t0\ndcl t5\ndcl_2d s0\nsub r1, t5, c0.x\ntexkill r1.xy\ntexkill t0\ntexld r0, t5, s0\n"
       "mov oC0, r0\n", true},
      // Left to the interpreter: texture-address instructions, ps_1_4 phases, frc.
      {"ps_1_1\ntex t0\ntexbem t1, t0\ntexbeml t2, t1\nadd r0, t1, t2\n", false},
      {"ps_1_4\ntexcrd r0.rgb, t0\nbem r1.rg, c0, r0\nphase\ntexld r2, r1\nmov r0, r2\n", false},
      {"ps_2_0\ndcl t0\nfrc r0, t0\nmov oC0, r0\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto program = build(c.text, shader::Kind::Pixel, &error);
    ASSERT_TRUE(program) << error;
    // The table says what the compiler can translate; without AVX2 the answer is no for all rows.
    EXPECT_EQ(program->pixels_compiled(), c.compiled && have_avx2());
    expect_same_runs(*program, c.text);
  }
}

// Random straight-line programs of the operations the compiler translates, with random
// masks, swizzles, source modifiers, saturation and shifts.
class RandomProgram {
 public:
  // The seed fixes the generator's sequence, so a failing program turns up again on the next run.
  explicit RandomProgram(uint32_t seed) : rng_(seed) {}

  std::string ps20() {
    std::string s = "ps_2_0\ndcl t0\ndcl t1\ndcl t5\ndcl v0\ndcl v1\ndcl_2d s0\ndcl_2d s1\n"
                    "def c20, 0.5, -2, 0, 1\ndef c21, -0.0, 3.5, 1e-20, -7\n";
    // One more than the highest temporary written so far; sources are picked below it. It does not
    // prove that each of them was written: a first write to r4 makes r0 to r3 eligible as well.
    // Such a program may be rejected by build, which the test allows for.
    int written = 0;
    const char* ops[] = {"mov", "add", "sub", "mul", "mad", "min", "max", "abs", "lrp", "cmp",
                         "dp3", "dp4", "dp2add", "rcp", "rsq", "texld", "texldp", "texldb", "texkill"};
    const int count = 4 + pick(10);
    for (int i = 0; i < count; ++i) {
      std::string op = ops[pick(sizeof ops / sizeof ops[0])];
      const int dst = pick(6);
      if (op == "texkill") {
        s += op + (written ? " r" + std::to_string(pick(written)) + mask20() : std::string(" t0")) + "\n";
        // texkill has no destination, so it must skip the update of written at the end of the
        // loop.
        continue;
      }
      if (op.rfind("texld", 0) == 0) {
        const char* coords[] = {"t0", "t1", "t5"};
        std::string coord = written && pick(2) ? "r" + std::to_string(pick(written)) : coords[pick(3)];
        s += op + " r" + std::to_string(dst) + ", " + coord + ", s" + std::to_string(pick(2)) + "\n";
      } else {
        const bool scalar = op == "rcp" || op == "rsq";
        // The operand count must match the operation or the text would not assemble: one for mov,
        // abs, rcp and rsq, three for mad, lrp, cmp and dp2add, two for the rest.
        const int sources = op == "mov" || op == "abs" || scalar ? 1
                            : op == "mad" || op == "lrp" || op == "cmp" || op == "dp2add" ? 3
                                                                                          : 2;
        s += op + (pick(3) == 0 ? "_sat" : "") + " r" + std::to_string(dst) + mask20() + ", ";
        for (int k = 0; k < sources; ++k) {
          if (k) s += ", ";
          // rcp, rsq and the third operand of dp2add take a single component, so their sources are
          // given a one-letter swizzle.
          s += source20(written, scalar || (op == "dp2add" && k == 2));
        }
        s += "\n";
      }
      written = std::max(written, dst + 1);
    }
    s += "mov oC0, r" + std::to_string(pick(written)) + "\n";
    if (pick(2)) s += "mov oDepth, r" + std::to_string(pick(written)) + ".y\n";
    return s;
  }

  std::string ps13() {
    std::string s = "ps_1_3\ndef c7, 0.5, -0.25, 1, 0\n";
    const int textures = pick(3);
    for (int t = 0; t < textures; ++t) s += "tex t" + std::to_string(t) + "\n";
    const char* ops[] = {"mov", "add", "sub", "mul", "mad", "lrp", "dp3", "dp4", "cnd"};
    const int count = 2 + pick(6);
    for (int i = 0; i < count; ++i) {
      std::string op = ops[pick(sizeof ops / sizeof ops[0])];
      const int sources = op == "mov" ? 1 : op == "mad" || op == "lrp" || op == "cnd" ? 3 : 2;
      const char* shifts[] = {"", "", "_x2", "_x4", "_d2", "_sat"};
      // About a third of the eligible instructions write only colour and are paired with a mov to
      // alpha. The dot products and cnd are kept out of pairing.
      const bool coissue = op != "dp3" && op != "dp4" && op != "cnd" && pick(3) == 0;
      // The last instruction writes r0, because the ps_1 models take the output colour from that
      // register.
      const int dst = i == count - 1 ? 0 : pick(2);
      std::string line = op + shifts[pick(6)] + " r" + std::to_string(dst) + (coissue ? ".rgb" : "") + ", ";
      for (int k = 0; k < sources; ++k) {
        if (k) line += ", ";
        // In these models the condition of cnd can only be r0.a.
        line += (op == "cnd" && k == 0) ? "r0.a" : source11(textures);
      }
      s += line + "\n";
      if (coissue) s += "+mov r" + std::to_string(dst) + ".a, " + source11(textures) + "\n";
    }
    return s;
  }

 private:
  int pick(size_t n) { return int(rng_() % n); }

  std::string mask20() {
    // The empty mask is listed twice so that full writes come up more often; the shift and swizzle
    // lists do the same.
    const char* masks[] = {"", "", ".x", ".y", ".xy", ".xz", ".yzw", ".w", ".xyz", ".xw"};
    return masks[pick(10)];
  }
  std::string source20(int written, bool replicate) {
    std::string r;
    // Until a temporary has been written only inputs, constants and coordinates can be chosen.
    // After that two of the five outcomes pick a temporary, so later instructions tend to build on
    // earlier results.
    const int kind = pick(written ? 5 : 3);
    if (kind == 0) r = "v" + std::to_string(pick(2));
    else if (kind == 1) r = "c" + std::to_string(pick(4) == 0 ? 20 + pick(2) : pick(8));
    else if (kind == 2) r = "t" + std::string(pick(2) ? "0" : "5");
    else r = "r" + std::to_string(pick(written));
    const char* swizzles[] = {"", "", ".x", ".y", ".z", ".w", ".yxwz", ".zzxy", ".wzyx", ".xyzz"};
    std::string sw = replicate ? std::string(".") + "xyzw"[pick(4)] : swizzles[pick(10)];
    const int mod = pick(5);
    if (mod == 1) return "-" + r + sw;
    // The _abs modifier is put only on temporaries. For other registers these choices fall through
    // to the plain source.
    if (mod == 2 && r[0] == 'r') return r + "_abs" + sw;
    if (mod == 3 && r[0] == 'r') return "-" + r + "_abs" + sw;
    return r + sw;
  }
  std::string source11(int textures) {
    std::string r;
    const int kind = pick(textures ? 4 : 3);
    if (kind == 0) r = "v" + std::to_string(pick(2));
    else if (kind == 1) r = "c" + std::to_string(pick(8));
    else if (kind == 2) r = "r0";
    else r = "t" + std::to_string(pick(textures));
    // The percent sign marks the place of the register name: "1-%" with v1 becomes "1-v1".
    const char* forms[] = {"%", "%", "-%", "%_bias", "%_bx2", "-%_bx2", "1-%", "%.a", "-%_bias"};
    std::string f = forms[pick(9)];
    return f.replace(f.find('%'), 1, r);
  }

  std::mt19937 rng_;
};

TEST(CompiledPixels, RandomProgramsMatchTheInterpreter) {
  RandomProgram random(20261231);
  int created = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string text = i % 2 ? random.ps20() : random.ps13();
    auto program = build(text, shader::Kind::Pixel);
    if (!program) continue;  // the generator may break a model's rules; those are rejected
    ++created;
    // Each program that build accepts uses only operations the compiler knows, so falling back to
    // the interpreter counts as a failure here.
    EXPECT_EQ(program->pixels_compiled(), have_avx2()) << text;
    expect_same_runs(*program, text);
    if (::testing::Test::HasFailure()) break;  // one failing program is enough to read
  }
  // Keeps the test from passing on almost nothing: if the generator or the assembler changed so
  // that most programs were refused, the comparisons above would be skipped silently.
  EXPECT_GT(created, 200);
}

TEST(CompiledPixels, SwitchedOffProgramsRunInTheInterpreter) {
  auto program = build("ps_1_1\ntex t0\nmul r0, t0, v0\n", shader::Kind::Pixel);
  ASSERT_TRUE(program);
  // Works on a program that already exists. The checks that end the test early stand before this
  // line or after the switch is set back, so an early return cannot leave it off for later tests.
  jit::testing::set_compiled_routines(false);
  EXPECT_FALSE(program->pixels_compiled());
  expect_same_runs(*program, "switched off");
  jit::testing::set_compiled_routines(true);
  EXPECT_EQ(program->pixels_compiled(), have_avx2());
  auto vertex = build("vs_1_1\ndcl_position v0\nmov oPos, v0\n", shader::Kind::Vertex);
  ASSERT_TRUE(vertex);
  // Routines are switched on again by now, so the answer is no because this is a vertex program.
  EXPECT_FALSE(vertex->pixels_compiled());
}

}  // namespace
}  // namespace shader_test
