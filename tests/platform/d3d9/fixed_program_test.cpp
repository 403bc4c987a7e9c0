// Texture-stage states drawn through their translated pixel programs against the general
// combiner: random stage setups (operations, arguments with their modifiers, the temp
// register, the texture factor and stage constants, specular add, textures or none) and a
// table of every operation give the same pixels bit for bit, with the programs compiled
// and interpreted, on one and four samples.
#include <platform/testing.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "d3d9_test_util.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/fixed_program.h"
#include "platform/d3d9/jit/routine_switch.h"

using namespace d3d9_test;
namespace pd = platform::d3d9::testing;

namespace {

struct StageState {
  DWORD color_op = D3DTOP_DISABLE, alpha_op = D3DTOP_DISABLE;
  DWORD color_arg[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT};
  DWORD alpha_arg[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT};
  DWORD result = D3DTA_CURRENT;
  DWORD constant = 0xFFFFFFFF;
  int texture = -1;  // index into the fixture's textures, -1 none
  bool linear = false;
  DWORD address = D3DTADDRESS_WRAP;
};

struct StageDraw {
  StageState stage[4];
  DWORD factor = 0xFFFFFFFF;
  bool specular = false, alpha_test = false, blend = false;
  D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE;
};

struct Vertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u0, v0, u1, v1;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

enum class Route { General, Compiled, Interpreted };

std::vector<uint32_t> draw(const StageDraw& c, Route route) {
  use_path_mode(route == Route::General ? PathMode::General : PathMode::Specialised);
  platform::d3d9::jit::testing::set_compiled_routines(route != Route::Interpreted);
  DeviceOptions o{40, 24};
  o.format = D3DFMT_A8R8G8B8;
  o.ms = c.ms;
  TestDevice d(o);
  // Two textures: texels with any alpha, and one without alpha (X8R8G8B8 reads alpha 1).
  IDirect3DTexture9* tex[2] = {};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d->CreateTexture(8, 4, 1, 0, i ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i], nullptr),
              D3D_OK);
    D3DLOCKED_RECT lr;
    tex[i]->LockRect(0, &lr, nullptr, 0);
    for (uint32_t k = 0; k < 32; ++k) {
      uint32_t v = (k + 7 * uint32_t(i)) * 0x9E3779B9u;
      // Some texels at the ends of the range.
      if (k % 5 == 0) v |= 0xFF00FF00u;
      if (k % 7 == 0) v &= 0x00FF00FFu;
      static_cast<uint32_t*>(lr.pBits)[k] = v;
    }
    tex[i]->UnlockRect(0);
  }
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
  d->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, c.alpha_test);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  d->SetRenderState(D3DRS_ALPHAREF, 0x60);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (DWORD i = 0; i < 4; ++i) {
    const StageState& g = c.stage[i];
    d->SetTexture(i, g.texture >= 0 ? tex[g.texture] : nullptr);
    d->SetSamplerState(i, D3DSAMP_MAGFILTER, g.linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    d->SetSamplerState(i, D3DSAMP_MINFILTER, g.linear ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    d->SetSamplerState(i, D3DSAMP_ADDRESSU, g.address);
    d->SetSamplerState(i, D3DSAMP_ADDRESSV, g.address);
    d->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, i & 1);
    d->SetTextureStageState(i, D3DTSS_COLOROP, g.color_op);
    d->SetTextureStageState(i, D3DTSS_ALPHAOP, g.alpha_op);
    d->SetTextureStageState(i, D3DTSS_COLORARG0, g.color_arg[0]);
    d->SetTextureStageState(i, D3DTSS_COLORARG1, g.color_arg[1]);
    d->SetTextureStageState(i, D3DTSS_COLORARG2, g.color_arg[2]);
    d->SetTextureStageState(i, D3DTSS_ALPHAARG0, g.alpha_arg[0]);
    d->SetTextureStageState(i, D3DTSS_ALPHAARG1, g.alpha_arg[1]);
    d->SetTextureStageState(i, D3DTSS_ALPHAARG2, g.alpha_arg[2]);
    d->SetTextureStageState(i, D3DTSS_RESULTARG, g.result);
    d->SetTextureStageState(i, D3DTSS_CONSTANT, g.constant);
  }
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80336699, 1.0f, 0);
  d->SetFVF(kFvf);
  d->BeginScene();
  // Two overlapping triangles with colours at the ends of the range and coordinates past
  // the texture's edges, then a line (drawn by the combiner on every route).
  Vertex a[3] = {{1.3f, 0.7f, 0.2f, 1.0f, 0xC0FF2000, 0x00FF80FF, 0.1f, 0.2f, -1.3f, 0.4f},
                 {38.6f, 3.2f, 0.8f, 0.5f, 0x4000F0FF, 0xFF000000, 2.3f, 0.4f, 0.2f, 2.6f},
                 {9.1f, 22.9f, 0.5f, 0.25f, 0xFF80FF40, 0x80FFFF00, 0.6f, 1.9f, 1.1f, -0.7f}};
  Vertex b[3] = {{30.2f, 0.4f, 0.3f, 1.0f, 0x00FFFFFF, 0xFF102030, 1.0f, 0.0f, 0.5f, 0.5f},
                 {35.7f, 23.5f, 0.3f, 1.0f, 0xFF000000, 0x00FFFFFF, 0.0f, 1.5f, 1.5f, 0.0f},
                 {2.4f, 12.2f, 0.6f, 1.0f, 0xE0A0A0A0, 0x7F7F7F7F, 1.7f, 0.9f, 0.0f, 1.0f}};
  Vertex line[2] = {{0.5f, 20.5f, 0.1f, 1.0f, 0xFF00FF00, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f, 0.0f},
                    {39.5f, 21.5f, 0.1f, 1.0f, 0x80FF0000, 0x00000000, 3.0f, 1.0f, 1.0f, 3.0f}};
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, a, sizeof(Vertex));
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, b, sizeof(Vertex));
  d->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(Vertex));
  d->EndScene();
  std::vector<uint32_t> out = d.pixels();
  for (IDirect3DTexture9* t : tex) t->Release();
  return out;
}

// "op arg0,arg1,arg2 / alpha-op arg0,arg1,arg2" of a stage, for failure messages.
template <class Stage>
std::string stage_ops(const Stage& g) {
  char text[96];
  std::snprintf(text, sizeof text, "%d %d,%d,%d / %d %d,%d,%d", int(g.color_op), int(g.color_arg[0]),
                int(g.color_arg[1]), int(g.color_arg[2]), int(g.alpha_op), int(g.alpha_arg[0]), int(g.alpha_arg[1]),
                int(g.alpha_arg[2]));
  return text;
}

std::string describe(const StageDraw& c) {
  std::string s;
  for (const StageState& g : c.stage) {
    if (g.color_op == D3DTOP_DISABLE) break;
    char tail[48];
    std::snprintf(tail, sizeof tail, " -> %d tex %d]", int(g.result), int(g.texture));
    s += '[';
    s += stage_ops(g);
    s += tail;
  }
  if (c.specular) s += " specular";
  if (c.ms) s += " 4x";
  return s;
}

// Compares the translated route, compiled and interpreted, with the general path; returns
// whether the compiled route drew through a stage program.
bool expect_same_as_general(const StageDraw& c, const std::string& name) {
  const std::vector<uint32_t> general = draw(c, Route::General);
  const uint64_t before = pd::fixed_program_paths();
  expect_image(draw(c, Route::Compiled), general, 40, 24, name + "_compiled");
  const bool translated = pd::fixed_program_paths() != before;
  expect_image(draw(c, Route::Interpreted), general, 40, 24, name + "_interpreted");
  if (::testing::Test::HasFailure()) ADD_FAILURE() << name << ": " << describe(c);
  return translated;
}

void restore_paths() {
  use_path_mode(PathMode::Specialised);
  platform::d3d9::jit::testing::set_compiled_routines(true);
}

constexpr DWORD kOps[] = {
    D3DTOP_SELECTARG1,         D3DTOP_SELECTARG2,          D3DTOP_MODULATE,
    D3DTOP_MODULATE2X,         D3DTOP_MODULATE4X,          D3DTOP_ADD,
    D3DTOP_ADDSIGNED,          D3DTOP_ADDSIGNED2X,         D3DTOP_SUBTRACT,
    D3DTOP_ADDSMOOTH,          D3DTOP_BLENDDIFFUSEALPHA,   D3DTOP_BLENDTEXTUREALPHA,
    D3DTOP_BLENDFACTORALPHA,   D3DTOP_BLENDTEXTUREALPHAPM, D3DTOP_BLENDCURRENTALPHA,
    D3DTOP_PREMODULATE,        D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTOP_MODULATECOLOR_ADDALPHA,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTOP_DOTPRODUCT3,
    D3DTOP_MULTIPLYADD,        D3DTOP_LERP,
};

}  // namespace

// Every operation in colour and alpha, its arguments complemented and alpha-replicated, on
// a textured stage after one that leaves the temp register and the current colour set.
TEST(FixedProgram, EveryOperationMatchesGeneralCombiner) {
  for (DWORD op : kOps)
    for (DWORD modifier : {DWORD(0), DWORD(D3DTA_COMPLEMENT), DWORD(D3DTA_ALPHAREPLICATE),
                           DWORD(D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)}) {
      StageDraw c;
      c.factor = 0x40C0FF20;
      StageState& s0 = c.stage[0];
      s0.color_op = D3DTOP_MODULATE2X;
      s0.color_arg[1] = D3DTA_TEXTURE;
      s0.color_arg[2] = D3DTA_DIFFUSE;
      s0.alpha_op = D3DTOP_ADDSIGNED;
      s0.alpha_arg[1] = D3DTA_TEXTURE;
      s0.alpha_arg[2] = D3DTA_DIFFUSE;
      s0.result = D3DTA_TEMP;
      s0.texture = 0;
      s0.linear = true;
      StageState& s1 = c.stage[1];
      s1.color_op = s1.alpha_op = op;
      s1.color_arg[0] = D3DTA_TEMP;
      s1.color_arg[1] = D3DTA_TEXTURE | modifier;
      s1.color_arg[2] = D3DTA_DIFFUSE | (modifier & D3DTA_COMPLEMENT);
      s1.alpha_arg[0] = D3DTA_TFACTOR | (modifier & D3DTA_COMPLEMENT);
      s1.alpha_arg[1] = D3DTA_TEMP | modifier;
      s1.alpha_arg[2] = D3DTA_TEXTURE;
      s1.texture = 1;
      EXPECT_TRUE(expect_same_as_general(c, "op_" + std::to_string(op) + "_" + std::to_string(modifier)) ||
                  op == D3DTOP_PREMODULATE)
          << "operation " << op << " stayed on the general path";
    }
  restore_paths();
}

// Random stage setups: most take a program, the rest (premodulation, multisampled fog-free
// states with stencil aside) must still match.
TEST(FixedProgram, RandomStageStatesMatchGeneralCombiner) {
  std::mt19937 rng(20270101);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const DWORD args[] = {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR,
                        D3DTA_SPECULAR, D3DTA_TEMP, D3DTA_CONSTANT};
  auto any_arg = [&] {
    DWORD a = args[pick(7)];
    if (pick(4) == 0) a |= D3DTA_COMPLEMENT;
    if (pick(4) == 0) a |= D3DTA_ALPHAREPLICATE;
    return a;
  };
  // Colours with channels at the ends of the range as often as between.
  auto any_color = [&] {
    DWORD v = 0;
    for (int k = 0; k < 4; ++k) {
      int r = pick(3);
      DWORD ch = r == 0 ? 0 : r == 1 ? 255 : DWORD(pick(256));
      v |= ch << (8 * k);
    }
    return v;
  };
  int translated = 0;
  const int kCases = 300;
  for (int i = 0; i < kCases; ++i) {
    StageDraw c;
    c.factor = any_color();
    c.specular = pick(2);
    c.alpha_test = pick(4) == 0;
    c.blend = pick(2);
    c.ms = pick(5) == 0 ? D3DMULTISAMPLE_4_SAMPLES : D3DMULTISAMPLE_NONE;
    const int stages = 1 + pick(4);
    for (int st = 0; st < stages; ++st) {
      StageState& g = c.stage[st];
      g.color_op = kOps[pick(int(std::size(kOps)))];
      g.alpha_op = pick(6) == 0 ? DWORD(D3DTOP_DISABLE) : kOps[pick(int(std::size(kOps)))];
      for (int k = 0; k < 3; ++k) {
        g.color_arg[k] = any_arg();
        g.alpha_arg[k] = any_arg();
      }
      g.result = pick(3) == 0 ? D3DTA_TEMP : D3DTA_CURRENT;
      g.constant = any_color();
      g.texture = pick(4) - 1 < 0 ? -1 : pick(2);
      g.linear = pick(2);
      g.address = pick(3) == 0 ? D3DTADDRESS_CLAMP : pick(2) ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP;
    }
    translated += expect_same_as_general(c, "random_" + std::to_string(i));
    if (::testing::Test::HasFailure()) break;
  }
  // The route under test was the one drawn, for most setups.
  EXPECT_GT(translated, kCases / 2);
  restore_paths();
}

namespace {

namespace d9 = platform::d3d9;

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Lane values where a different order of operations shows in the last bit: arbitrary
// fractions, the ends of the range, values past them, large and tiny magnitudes.
float any_value(std::mt19937& rng) {
  static const float special[] = {0.0f, 1.0f, 0.5f, -0.0f, 1.0e-30f, 3.0e38f, -2.5f, 7.0f, 0.99999994f};
  switch (rng() % 4) {
    case 0: return special[rng() % std::size(special)];
    case 1: return float(rng() % 100000) / 99991.0f * 3.0f - 1.0f;
    default: return float(rng()) / 4294967296.0f;
  }
}

std::string describe_stages(const d9::DrawState& s) {
  std::string out = s.specular_add ? " specular" : "";
  for (int st = 0; st < s.stage_count; ++st) {
    const d9::StageSetup& g = s.stage[st];
    out += " [";
    out += stage_ops(g);
    if (g.result_temp) out += " temp";
    if (g.has_texture) out += " tex";
    out += ']';
  }
  return out;
}

}  // namespace

// The program of a stage state against the combiner on one batch of lanes, compared bit
// for bit before the write rounds the colour to bytes: random stages over inputs with
// arbitrary fractions (in and out of 0..1), compiled and interpreted.
TEST(FixedProgram, ProgramLanesEqualCombinerLanes) {
  std::mt19937 rng(7);
  uint32_t texels[2][8 * 4];
  for (auto& t : texels)
    for (uint32_t& v : t) v = rng();
  const uint8_t args[] = {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR,
                          D3DTA_SPECULAR, D3DTA_TEMP, D3DTA_CONSTANT};
  int compared = 0;
  for (int i = 0; i < 400 && !::testing::Test::HasFailure(); ++i) {
    d9::DrawState s;
    s.pixel_stage = &d9::FixedPixelStage::instance();
    s.stage_count = 1 + int(rng() % 4);
    s.specular_add = rng() % 2;
    for (float& f : s.texture_factor) f = float(rng() % 256) / 255.0f;
    for (int st = 0; st < s.stage_count; ++st) {
      d9::StageSetup& g = s.stage[st];
      g.color_op = uint8_t(kOps[rng() % std::size(kOps)]);
      g.alpha_op = rng() % 6 == 0 ? uint8_t(D3DTOP_DISABLE) : uint8_t(kOps[rng() % std::size(kOps)]);
      for (int k = 0; k < 3; ++k)
        for (uint8_t* a : {&g.color_arg[k], &g.alpha_arg[k]})
          *a = uint8_t(args[rng() % 7] | (rng() % 4 == 0 ? D3DTA_COMPLEMENT : 0) |
                       (rng() % 4 == 0 ? D3DTA_ALPHAREPLICATE : 0));
      g.result_temp = rng() % 3 == 0;
      for (float& f : g.constant) f = float(rng() % 256) / 255.0f;
      if (rng() % 3) {
        g.has_texture = true;
        const int t = int(rng() % 2);
        g.texture.levels = 1;
        g.texture.level[0] = texels[t];
        g.texture.width[0] = 8;
        g.texture.height[0] = 4;
        g.texture.alpha_one = t == 1;
        g.sampler.mag = g.sampler.min = rng() % 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        g.sampler.address_u = g.sampler.address_v = rng() % 2 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
        s.texcoords_needed |= uint8_t(1u << st);
        s.tex_components[st] = 2;
      }
    }
    s.stage.set_filled(s.stage_count);
    s.one_simple_stage = d9::one_simple_stage(s);
    if (!d9::configure_fixed_program(s)) continue;
    ++compared;

    d9::PixelBatch in;
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < d9::kLanes; ++l) {
        in.lanes.color[0].c[c][l] = any_value(rng);
        in.lanes.color[1].c[c][l] = any_value(rng);
        for (int st = 0; st < 4; ++st) in.lanes.texcoord[st].c[c][l] = any_value(rng) * 2.0f - 0.5f;
      }
    d9::PixelBatch combined = in;
    d9::FixedPixelStage::instance().shade(s, combined);
    for (bool compiled : {true, false}) {
      platform::d3d9::jit::testing::set_compiled_routines(compiled);
      platform::d3d9::shader::PixelLanes lanes = in.lanes;
      s.pixel_program->run_pixels(s.pixel_context, lanes);
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < d9::kLanes; ++l) {
          // The drawers saturate the stage's colour; the program's output is saturated.
          const float want = combined.lanes.out_color.c[c][l];
          const float sat = want > 0.0f ? (want < 1.0f ? want : 1.0f) : 0.0f;
          ASSERT_EQ(bits(lanes.out_color.c[c][l]), bits(sat))
              << "state " << i << " channel " << c << " lane " << l << (compiled ? " compiled" : " interpreted")
              << ": " << lanes.out_color.c[c][l] << " vs " << sat << describe_stages(s);
        }
    }
  }
  EXPECT_GT(compared, 200);
  platform::d3d9::jit::testing::set_compiled_routines(true);
}
