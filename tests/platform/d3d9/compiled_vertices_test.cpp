// Compiled vertex routines against the interpreter: the programs of a table covering every
// vs_1_1 instruction and modifier, and random programs, on awkward lanes (NaN of several
// payloads, signalling NaN, infinities, signed zeros, denormals, huge values, address values
// in and out of the constants' range) must give the interpreter's outputs bit for bit;
// device pictures must be the same with routines on and off.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d9/jit/routine_switch.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

namespace jit = platform::d3d9::jit;

float from_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kValues[] = {0.5f, -0.75f, 1.5f, 0.0f, -0.0f, 3.0f, 0.25f, 1e-30f, -9.5f, 1.0f,
                         from_bits(0x7FC00000u),  // the default quiet NaN
                         -2.0f, 0.875f, 12.0f, kInf, 0.0625f, -kInf, 0.4f, 1e30f, -1.0f,
                         from_bits(0xFFC01234u),  // a negative NaN with a payload
                         from_bits(0x7F800321u),  // signalling
                         from_bits(0x00000003u),  // denormal
                         from_bits(0x807FFFFFu),  // the largest negative denormal
                         3e38f, 127.5f, -0.3f, 2.0f, from_bits(0x7FC0BEEFu), 7.25f};
constexpr int kValueCount = int(sizeof kValues / sizeof kValues[0]);

// Values a0 is set from: in range, at both ends, past them, fractions, NaN, huge.
const float kAddressValues[] = {0.0f, 3.7f, -1.0f, -0.5f, 250.0f, 255.0f, 256.0f, 1e9f, -70000.0f,
                                from_bits(0x7FC00000u), -kInf, 17.0f, 96.9f, -3.2f, 65536.5f, 40.0f};

bool have_avx2() { return __builtin_cpu_supports("avx2"); }

struct Batch {
  Constants k;
  shader::VertexLanes io;
  explicit Batch(int seed) {
    for (int i = 0; i < shader::kVertexConstants; ++i)
      for (int c = 0; c < 4; ++c) k.reg[i][c] = kValues[(seed * 3 + i * 4 + c) % kValueCount];
    for (int i = 0; i < shader::kVertexInputs; ++i)
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < shader::kLanes; ++l)
          io.input[i].c[c][l] = i == 7 ? kAddressValues[(seed * 5 + c * 3 + l) % 16]
                                       : kValues[(seed * 7 + i * 11 + c * 3 + l * 5) % kValueCount];
    // The outputs start from garbage: every run writes all of them.
    std::memset(&io.position, 0xA5, sizeof io - offsetof(shader::VertexLanes, position));
  }
};

std::string mismatch(const shader::VertexLanes& a, const shader::VertexLanes& b) {
  const auto* x = reinterpret_cast<const uint32_t*>(&a.position);
  const auto* y = reinterpret_cast<const uint32_t*>(&b.position);
  const size_t n = (sizeof a - offsetof(shader::VertexLanes, position)) / 4;
  auto is_nan = [](uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0; };
  for (size_t i = 0; i < n; ++i) {
    // Where two NaNs meet in a commutative operation, which payload survives depends on the
    // operand order the compiler chose for the interpreter (it differs between optimisation
    // levels and sanitizer builds), so NaNs agree as NaNs; every other value bit for bit.
    if (x[i] == y[i] || (is_nan(x[i]) && is_nan(y[i]))) continue;
    char text[160];
    std::snprintf(text, sizeof text, "output float %zu (register %zu component %zu lane %zu): %08x, interpreter %08x",
                  i, i / 32, i / 8 % 4, i % 8, x[i], y[i]);
    return text;
  }
  return "";
}

// Compiled and interpreted runs on the same batches must agree on every output bit.
void expect_same_runs(const shader::Program& program, const std::string& label) {
  for (int seed = 0; seed < 8; ++seed) {
    Batch compiled(seed), interpreted(seed);
    program.run_vertices(compiled.k.reg, compiled.io);
    program.run_vertices_interpreted(interpreted.k.reg, interpreted.io);
    EXPECT_EQ(mismatch(compiled.io, interpreted.io), "") << label << "\nseed " << seed;
  }
}

const char kHeader[] =
    "vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_color v2\ndcl_texcoord v3\ndcl_texcoord1 v7\n";

TEST(CompiledVertices, TableProgramsMatchTheInterpreter) {
  const char* const programs[] = {
      // Component-wise operations, swizzles, negation, masks, temporaries read before written.
      "mov r0, v0\nadd r1, r0, -v1.yxwz\nsub r2.xz, r1, c3.x\nmul r3, r2.wzyx, r0\nmad r4.yw, r3, -c5, r1\n"
      "min r5, r4, r0\nmax r5.x, r5.y, -r2\nslt r6, r5, r3\nsge r7.xyw, r0.zzxy, r5\nadd oPos, r6, r7\n"
      "mul oT0, r9, r4\nmov oT1.yz, -r5\n",
      "mov r0, v0\nmov r1, v1\nadd oPos, r0, r1\nsub oT0, -r0, r1\nmul oT1, r1, r0\nmad oT2, r0, r1, r0.yxzw\n"
      "min oT3, r0, r1\nmax oT4, r1, r0\nmax oT5, r0, -r0\nmin oT6, r0, -r0\n",
      // Dot products, matrices (expanded per row), reciprocals and roots.
      "dp3 r0.x, v0, c1\ndp4 r0.y, v0, c2\ndp3 r0.zw, v1.wzyx, -c3\nrcp r1, r0.x\nrsq r1.y, r0.y\n"
      "rcp r1.z, v0.w\nrsq r1.w, -v1.z\nmov oPos, r1\nmov oT0, r0\n",
      "mov r0, v0\nmov r1, v1\ndp4 oPos, r0, r1\ndp3 oT0, r1, r0\nm4x4 oT1, v0, c8\nm3x3 oT2.xyz, v1, c12\n",
      "m4x4 oPos, v0, c0\nm4x3 r0.xyz, v1, c4\nm3x4 oT0, v0, c8\nm3x3 oT1.xyz, v1, c12\nm3x2 oT2.xy, v0, c16\n"
      "mov oT3, r0\n",
      // exp, log, their partial-precision forms, lit, dst, frc.
      "exp r0, v0.x\nlog r1, v0.y\nexpp r2, v1.z\nlogp r3, v1.w\nexp oT0.xz, -v2.w\nlog oT1.yw, -c3.z\n"
      "add oPos, r0, r1\nmov oT2, r2\nmov oT3, r3\n",
      "lit r0, v0\nlit oT0, -v1.yxzw\nmov r8, v3\ndst r1, v2, r8\ndst oT1.yw, v0, c4\nfrc r2.xy, v1\nfrc oT2.x, -v2.w\n"
      "mov oPos, r0\nmov oT3, r1\nmov oT4, r2\nlit oT5.xz, c7\n",
      // The address register: relative reads in and out of range, negated, swizzled, through
      // def constants and device constants, and a0 written again.
      "def c20, 1.5, -2.5, 1e-39, -0.0\ndef c0, 9, 8, 7, 6\ndef c255, 0.25, 0.5, 0.75, 1\n"
      "mov a0.x, v7.x\nmov oPos, c[a0.x + 0]\nadd oT0, -c[a0.x + 20].yzxw, v0\nmov oT1, c[a0.x + 255]\n"
      "mov a0.x, v7.y\nmul oT2, v1, c[a0.x + 3]\nmov a0.x, -v7.z\nmov r1, v1\nmad oT3, r1, -c[a0.x + 17].w, v0\n"
      "mov a0.x, c20.y\ndp4 oT4.x, c[a0.x + 4], v0\nmov oT5, c20\nrcp oT6, c[a0.x + 1].z\n",
      "mov a0.x, v7.w\nmov oPos, c[a0.x + 100]\nm4x4 oT0, v0, c[a0.x + 2]\nexp oT1, c[a0.x + 9].y\n"
      "lit oT2, c[a0.x + 40]\nmov a0.x, v7.x\nmov a0.x, c[a0.x + 5].x\nmov oT3, -c[a0.x + 6]\n",
      // Outputs: colours (saturated), fog and point size from several masks, partial writes.
      "mov oD0, v0\nmov oD1.xw, -v1\nmov oFog, v2.x\nmov oPts, v3.y\nmov oPos.yz, v0\nmov oT7.w, v1\n",
      "mul oD0, v0, c0\nadd oD1, v1, c1\nmov oFog.x, -v2.z\nmov oPts.x, c3.w\nmov oT0.xy, v3\n",
      // A lighting program like the production's.
      "m4x4 oPos, v0, c0\nm3x3 r0.xyz, v1, c4\ndp3 r1.x, r0, r0\nrsq r1.x, r1.x\nmul r0, r0, r1.x\n"
      "dp3 r2.x, r0, c8\ndp3 r2.y, r0, c9\nmov r2.w, c10.w\nlit r3, r2\nmov r8, c12\nmad r4, r3.y, c11, r8\n"
      "mad oD0, r3.z, c13, r4\nmov oD1, c14\nmov r8, c16\nmad r5, v3, c15, r8\nmov oT0, r5\nm4x4 r6, v0, c20\n"
      "rcp r6.w, r6.w\nmul oT1, r6, r6.w\ndp4 r7.x, v0, c17\nmax r7.x, r7.x, c10.x\nmov oFog, r7.x\n",
      // Registers reused as destination and source in one instruction.
      "mov r0, v0\nmov r0.xy, r0.yx\nadd r0.zw, r0.xxyy, r0.wwzz\nmad r0, r0.wzyx, r0, -r0.x\n"
      "dp4 r0.y, r0, r0\nmov oPos, r0\n",
  };
  for (const char* body : programs) {
    const std::string text = kHeader + std::string(body);
    SCOPED_TRACE(text);
    std::string error;
    auto program = build(text, shader::Kind::Vertex, &error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(program->vertices_compiled(), have_avx2());
    expect_same_runs(*program, text);
  }
}

// Random straight-line programs within vs_1_1's rules (one constant and one input register
// per instruction), with random masks, swizzles, negation and relative reads.
class RandomProgram {
 public:
  explicit RandomProgram(uint32_t seed) : rng_(seed) {}

  std::string vs11() {
    std::string s = kHeader;
    s += "def c30, 0.5, -2, 0, 1\ndef c31, -0.0, 3.5, 1e-20, -7\n";
    if (pick(2)) s += "def c" + std::to_string(pick(40)) + ", 4, -4, 0.125, 1e30\n";
    const char* ops[] = {"mov", "add", "sub", "mul", "mad", "dp3", "dp4", "min", "max", "slt", "sge", "rcp",
                         "rsq", "exp", "expp", "log", "logp", "lit", "dst", "frc", "mova", "m4x4", "m3x3"};
    int written = 0;
    const int count = 3 + pick(14);
    for (int i = 0; i < count; ++i) {
      const std::string op = ops[pick(sizeof ops / sizeof ops[0])];
      used_const_ = used_input_ = false;
      if (op == "mova") {
        s += "mov a0.x, " + source(written, true) + "\n";
        continue;
      }
      const bool scalar = op == "rcp" || op == "rsq" || op == "exp" || op == "expp" || op == "log" || op == "logp";
      const int sources = op == "mov" || op == "lit" || op == "frc" || scalar ? 1 : op == "mad" ? 3 : 2;
      const bool to_output = pick(4) == 0;
      std::string dst;
      int reg = pick(8);
      if (to_output) {
        const char* outs[] = {"oPos", "oD0", "oD1", "oT0", "oT3", "oFog", "oPts"};
        dst = outs[pick(7)];
      } else {
        dst = "r" + std::to_string(reg);
      }
      std::string mask = this->mask();
      if (op == "frc") mask = pick(2) ? ".xy" : ".x";
      if (op == "m4x4" || op == "m3x3") {
        mask = op == "m3x3" ? ".xyz" : "";
        if (to_output && (dst == "oFog" || dst == "oPts")) dst = "oT1";
        const std::string rows = pick(3) == 0 ? "c[a0.x + " + std::to_string(pick(60)) + "]"
                                              : "c" + std::to_string(pick(60));
        s += op + " " + dst + mask + ", " + (written && pick(2) ? "r" + std::to_string(pick(written)) : "v0") +
             ", " + rows + "\n";
      } else {
        s += op + " " + dst + mask;
        for (int k = 0; k < sources; ++k) s += ", " + source(written, scalar);
        s += "\n";
      }
      if (!to_output) written = std::max(written, reg + 1);
    }
    s += "mov oPos, r" + std::to_string(pick(std::max(written, 1))) + "\n";
    return s;
  }

 private:
  int pick(size_t n) { return int(rng_() % n); }
  std::string mask() {
    const char* masks[] = {"", "", ".x", ".y", ".xy", ".xz", ".yzw", ".w", ".xyz", ".xw", ".z"};
    return masks[pick(11)];
  }
  std::string source(int written, bool replicate) {
    std::string r;
    int kind = pick(written ? 4 : 2);
    if (kind == 0 && used_input_) kind = written ? 2 : 1;
    if (kind == 1 && used_const_) kind = written ? 3 : 0;
    if (kind == 0) {
      const int inputs[] = {0, 1, 2, 3, 7};
      r = "v" + std::to_string(inputs[pick(5)]);
      used_input_ = true;
    } else if (kind == 1) {
      const int n = pick(4) == 0 ? 30 + pick(2) : pick(64);
      r = pick(3) == 0 ? "c[a0.x + " + std::to_string(pick(64)) + "]" : "c" + std::to_string(n);
      used_const_ = true;
    } else {
      r = "r" + std::to_string(pick(written));
    }
    const char* swizzles[] = {"", "", ".x", ".y", ".z", ".w", ".yxwz", ".zzxy", ".wzyx", ".xyzz", ".wxzy"};
    const std::string sw = replicate ? std::string(".") + "xyzw"[pick(4)] : swizzles[pick(11)];
    return (pick(3) == 0 ? "-" : "") + r + sw;
  }

  std::mt19937 rng_;
  bool used_const_ = false, used_input_ = false;
};

TEST(CompiledVertices, RandomProgramsMatchTheInterpreter) {
  RandomProgram random(20270101);
  int created = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string text = random.vs11();
    auto program = build(text, shader::Kind::Vertex);
    if (!program) continue;  // the generator may break a model rule; those are rejected
    ++created;
    EXPECT_EQ(program->vertices_compiled(), have_avx2()) << text;
    expect_same_runs(*program, text);
    if (::testing::Test::HasFailure()) break;  // one failing program is enough to read
  }
  EXPECT_GT(created, 300);
}

TEST(CompiledVertices, SwitchedOffProgramsRunInTheInterpreter) {
  auto program = build(std::string(kHeader) + "m4x4 oPos, v0, c0\nlit oD0, v1\n", shader::Kind::Vertex);
  ASSERT_TRUE(program);
  jit::testing::set_compiled_routines(false);
  EXPECT_FALSE(program->vertices_compiled());
  expect_same_runs(*program, "switched off");
  jit::testing::set_compiled_routines(true);
  EXPECT_EQ(program->vertices_compiled(), have_avx2());
  auto pixel = build("ps_1_1\nmov r0, v0\n", shader::Kind::Pixel);
  ASSERT_TRUE(pixel);
  EXPECT_FALSE(pixel->vertices_compiled());
}

// A lit, waving grid through the device, drawn with routines on and then off.
std::vector<uint32_t> draw_grid(bool compiled) {
  jit::testing::set_compiled_routines(compiled);
  d3d9_test::TestDevice d;
  const char* text =
      "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n"
      "def c20, 0.5, 2, 0.25, 1\n"
      "mul r0.x, v0.x, c4.x\nadd r0.x, r0.x, v0.y\nfrc r0.xy, r0.x\nmad r0.x, r0.x, c20.y, -c20.w\n"
      "max r0.x, r0.x, -r0.x\nmov r1, v0\nmad r1.z, r0.x, c4.y, r1.z\nm4x4 oPos, r1, c0\n"
      "mov r2.x, r0.x\nmov r2.y, v0.y\nmov r2.w, c4.w\nlit r3, r2\nexpp r4, v0.x\nlogp r5, v0.y\n"
      "mov a0.x, r0.y\nmad r6, r3.y, c[a0.x + 5], r4.y\nmul oD0, r6, v1\nmov oD1, r5.y\n"
      "mad oT0.xy, v2, c20.y, c20.z\nmov oFog, r3.z\n";
  shader_asm::Result asm_result = shader_asm::assemble(text);
  EXPECT_TRUE(asm_result.ok) << asm_result.error;
  std::vector<DWORD> tokens(asm_result.tokens.begin(), asm_result.tokens.end());
  IDirect3DVertexShader9* vs = nullptr;
  EXPECT_EQ(d->CreateVertexShader(tokens.data(), &vs), D3D_OK);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
  d->BeginScene();
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGCOLOR, 0xFF3060A0);
  d->SetVertexShader(vs);
  const float constants[8][4] = {{0.9f, 0, 0, 0}, {0, 0.9f, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 0.2f, 1},
                                 {3.1f, 0.3f, 0, 12.0f}, {0.8f, 0.2f, 0.1f, 1}, {0.1f, 0.9f, 0.3f, 1}, {1, 1, 1, 1}};
  d->SetVertexShaderConstantF(0, &constants[0][0], 8);
  std::vector<d3d9_test::ColorVertex> v;
  const int n = 12;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      auto at = [&](int i, int j) {
        const float fx = float(i) / n * 2 - 1, fy = float(j) / n * 2 - 1;
        return d3d9_test::ColorVertex{fx, fy, 0.5f, DWORD(0xFF000000u | (i * 20) << 16 | (j * 20) << 8 | 0x80),
                                      float(i) / n, float(j) / n};
      };
      for (auto [i, j] : {std::pair{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}})
        v.push_back(at(i, j));
    }
  }
  d->SetFVF(d3d9_test::kColorFvf);
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof v[0]), D3D_OK);
  d->EndScene();
  std::vector<uint32_t> pixels = d.pixels();
  d->SetVertexShader(nullptr);
  vs->Release();
  jit::testing::set_compiled_routines(true);
  return pixels;
}

TEST(CompiledVertices, DevicePicturesAreTheSameWithRoutinesOnAndOff) {
  const std::vector<uint32_t> compiled = draw_grid(true), interpreted = draw_grid(false);
  ASSERT_EQ(compiled.size(), interpreted.size());
  size_t differing = 0, background = 0;
  for (size_t i = 0; i < compiled.size(); ++i) {
    differing += compiled[i] != interpreted[i];
    background += interpreted[i] == 0xFF202020u;
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_LT(background, compiled.size() / 2);  // the grid covers most of the picture
}

}  // namespace
}  // namespace shader_test
