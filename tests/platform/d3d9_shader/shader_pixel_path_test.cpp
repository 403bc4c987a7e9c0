// The pixel-program triangle drawer against the general path: programs of each model, with
// texkill, discard and depth output, under the blend, depth and alpha-test states the drawer
// takes, drawn through the general path and through the drawer (AVX2 where the CPU has it,
// the baseline copy, several thread counts) must give the same colours and depths. States
// just outside what the drawer handles must take the general path.
#include <functional>
#include <string>

#include "platform/d3d9/jit/routine_switch.h"
#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/shader_pixel_path.h"
#include "platform/testing.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace {

using d3d9_test::DeviceOptions;
using d3d9_test::PathMode;
using d3d9_test::PathRun;
using d3d9_test::TestDevice;
namespace pd = platform::d3d9::testing;

// 70 is seventeen blocks of four plus two columns and 37 is eighteen blocks of two plus one row,
// so blocks at the right and bottom edges lie partly outside the target.
constexpr UINT kWidth = 70, kHeight = 37;  // a tile edge at x = 64; sizes not multiples of the 4 x 2 block

// The field order has to follow the order kFvf implies: position with 1/w, diffuse, specular, then
// two coordinate sets of two floats. That makes 40 bytes, and sizeof(Vertex) is the stride of the
// draw calls, so a new field needs a matching flag in kFvf.
struct Vertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u0, v0, u1, v1;
};
// D3DFVF_XYZRHW marks positions as already in target pixels, so no vertex transform stands between
// the numbers in the triangle table and the pixels they cover.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

// Texel i holds i * 0x9E3779B9 + 0x2468ACE1 modulo 2^32: texel 0 is 0x2468ACE1 and texel 1 is
// 0xC2A0269A. Neighbours differ in alpha as well as colour, so a wrong texel shows, and the
// contents repeat from run to run, which exact comparison needs. The caller owns the returned
// reference.
IDirect3DTexture9* make_texture(IDirect3DDevice9* d, UINT w, UINT h) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  for (uint32_t i = 0; i < w * h; ++i) static_cast<uint32_t*>(lr.pBits)[i] = i * 0x9E3779B9u + 0x2468ACE1u;
  t->UnlockRect(0);
  return t;
}

using States = std::function<void(IDirect3DDevice9*)>;

// The result of one run. The vectors outlive the device they were read from, and depth stays empty
// if the device gives no depth surface.
struct Picture {
  std::vector<uint32_t> color, depth;
  uint64_t drawer = 0;  // draw states that took the drawer
};

// Draws the fixed scene once with the given program and returns what it left. Each call builds its
// own device, textures and shader, so two pictures differ only through the arguments and the
// global switches in force, such as the compiled-routine switch.
Picture draw(const char* program, const States& states, const DeviceOptions& options, PathMode mode,
             unsigned threads) {
  platform::testing::set_worker_threads(threads);
  d3d9_test::use_path_mode(mode);
  Picture out;
  {
    // The device lives in this inner block so that it is destroyed before the path mode and thread
    // count are put back below.
    TestDevice d(options);
    IDirect3DTexture9* tex0 = make_texture(d.get(), 16, 16);
    // One texture has power-of-two sides and the other, 12 x 10, does not. The coordinates run
    // below 0 and above 1, so sampling also has to wrap on both.
    IDirect3DTexture9* tex1 = make_texture(d.get(), 12, 10);
    shader_asm::Result assembled = shader_asm::assemble(program);
    EXPECT_TRUE(assembled.ok) << assembled.error;
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(d->CreatePixelShader(assembled.tokens.data(), &ps), D3D_OK) << program;
    d->SetPixelShader(ps);
    // Programs depend on these values. With c1 at 0.5, ps20_discard drops a pixel at u = 0.4 (0.4
    // - 0.5 is negative) and ps20_writes_depth turns u = 0.7 into depth 0.35.
    const float c[3][4] = {{0.25f, 0.5f, 0.75f, 0.6f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, 0.2f, 0.3f, 0.4f}};
    d->SetPixelShaderConstantF(0, &c[0][0], 3);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTexture(0, tex0);
    d->SetTexture(1, tex1);
    for (DWORD s = 0; s < 2; ++s) {
      // Stage 0 filters linearly and stage 1 takes the nearest texel, so the programs between them
      // cover both filters.
      d->SetSamplerState(s, D3DSAMP_MAGFILTER, s ? D3DTEXF_POINT : D3DTEXF_LINEAR);
      d->SetSamplerState(s, D3DSAMP_MINFILTER, s ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    }
    // Runs after the base states, so a case only lists what it changes and can override any of
    // them.
    states(d.get());
    // A clear depth of 0.75 lies within the first triangle's range of 0.2 to 0.9, so a
    // less-or-equal test rejects part of it, and a greater test keeps just the part beyond 0.75.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80336699, 0.75f, 0);
    d->SetFVF(kFvf);
    // The counter keeps running across devices, so only its growth over this scene says whether
    // the drawer was used.
    uint64_t before = pd::shader_pixel_paths();
    d->BeginScene();
    // Past every edge of the target with 1/w varying; across the tile edge; a small one; a
    // quad of constant inputs and depth at constant 1/w; one at a constant 1/w other than
    // one; each partly in front of the others.
    const Vertex tris[6][3] = {
        {{-3.2f, -2.7f, 0.2f, 1.0f, 0xC0FF2010, 0x30405060, -1.3f, -0.6f, 0.2f, 0.9f},
         {72.6f, 3.1f, 0.9f, 0.5f, 0x4010F0A0, 0xFF00FF00, 2.7f, 0.4f, 1.9f, -0.4f},
         {8.3f, 39.4f, 0.5f, 2.0f, 0xFF80FF40, 0x80FF0080, 0.6f, 2.9f, -0.7f, 1.2f}},
        {{60.3f, 1.2f, 0.3f, 1, 0x90FFFFFF, 0x10203040, 1.0f, 0.0f, 0.5f, 0.5f},
         {69.9f, 30.7f, 0.6f, 1, 0x20102030, 0xF0E0D0C0, 0.0f, 1.5f, 1.5f, 0.0f},
         {30.1f, 35.2f, 0.1f, 1, 0xE0A0A0A0, 0x7F7F7F7F, 1.7f, 0.9f, 0.0f, 1.0f}},
        {{5.5f, 20.2f, 0.05f, 1, 0xFF0000FF, 0x00000000, 0.2f, 0.2f, 0.8f, 0.1f},
         {14.7f, 22.9f, 0.05f, 1, 0x8000FF00, 0xFFFFFFFF, 0.9f, 0.3f, 0.3f, 0.7f},
         {7.2f, 31.6f, 0.05f, 1, 0x40FF0000, 0x80808080, 0.4f, 0.8f, 0.6f, 0.6f}},
        {{19.5f, 4.5f, 0.45f, 1, 0x80FF8040, 0x40404040, 0.3f, 0.1f, 0.6f, 0.2f},
         {50.5f, 4.5f, 0.45f, 1, 0x80FF8040, 0x40404040, 0.3f, 0.1f, 0.6f, 0.2f},
         {19.5f, 25.5f, 0.45f, 1, 0x80FF8040, 0x40404040, 0.3f, 0.1f, 0.6f, 0.2f}},
        {{50.5f, 4.5f, 0.45f, 1, 0x80FF8040, 0x40404040, 0.3f, 0.1f, 0.6f, 0.2f},
         {50.5f, 25.5f, 0.45f, 1, 0x80FF8040, 0x40404040, 0.3f, 0.1f, 0.6f, 0.2f},
         {19.5f, 25.5f, 0.45f, 1, 0x80FF8040, 0x40404040, 0.3f, 0.1f, 0.6f, 0.2f}},
        {{2.2f, 9.4f, 0.35f, 0.3f, 0xA0FF4080, 0x20406080, 0.7f, -0.4f, 1.1f, 0.3f},
         {66.1f, 12.8f, 0.55f, 0.3f, 0x6040FF20, 0xC0C0C0C0, 2.3f, 0.9f, -0.2f, 0.8f},
         {41.7f, 34.3f, 0.25f, 0.3f, 0xFF20A0FF, 0x10101010, 1.4f, 1.8f, 0.5f, -0.6f}},
    };
    // One call per triangle, in table order. Blending and the depth test make the picture depend
    // on that order.
    for (const auto& t : tris) d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(Vertex));
    d->EndScene();
    out.drawer = pd::shader_pixel_paths() - before;
    out.color = d.pixels();
    IDirect3DSurface9* ds = nullptr;
    if (d->GetDepthStencilSurface(&ds) == D3D_OK) {
      out.depth = platform::d3d9::testing::read_depth(ds);
      ds->Release();
    }
    // Shader and textures are unbound before their references are released. The shader may be null
    // here, since a failed EXPECT does not end the function.
    d->SetPixelShader(nullptr);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    if (ps) ps->Release();
    tex0->Release();
    tex1->Release();
  }
  // Both settings outlast the device, so they are reset here for whatever draws next.
  d3d9_test::use_path_mode(PathMode::Specialised);
  platform::testing::set_worker_threads(0);
  return out;
}

void set(IDirect3DDevice9* d, D3DRENDERSTATETYPE s, DWORD v) { d->SetRenderState(s, v); }

// The size is fixed because the image comparisons pass kWidth and kHeight rather than the size in
// the options.
DeviceOptions target_options(D3DFORMAT target = D3DFMT_A8R8G8B8, D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE,
                      D3DFORMAT depth = D3DFMT_D24S8) {
  DeviceOptions o{kWidth, kHeight, target, ms};
  o.depth_format = depth;
  return o;
}

// The name labels failures and output images, and the multisample test also compares it with
// "ps20_writes_depth" to choose the expected path, so renaming that entry means changing the test
// too.
struct ProgramCase {
  const char* name;
  const char* text;
};

// The options come last with a default, so a row that leaves them out gets a single-sampled
// A8R8G8B8 target with D24S8 depth.
struct StateCase {
  const char* name;
  bool drawer;  // the state takes the drawer
  States states;
  DeviceOptions options = target_options();
};

// Draws a program under a state through the general path, then through the drawer on one
// and four threads and through its baseline copy, and compares exactly.
void expect_same_as_general(const ProgramCase& p, const StateCase& s) {
  // The reference picture, drawn once and compared with every run below.
  Picture general = draw(p.text, s.states, s.options, PathMode::General, 1);
  // Shows the reference really avoided the drawer; otherwise the drawer could be compared with
  // itself.
  EXPECT_EQ(general.drawer, 0u);
  for (const PathRun& run : d3d9_test::kPathRuns) {
    Picture got = draw(p.text, s.states, s.options, run.mode, run.threads);
    std::string name = std::string("program_path_") + p.name + "_" + s.name + "_" + run.label;
    // Checks the path as well as the picture: a silent fall back to the general path would give
    // equal images and hide that the drawer was never tested.
    EXPECT_EQ(got.drawer > 0, s.drawer) << name;
    d3d9_test::expect_image(got.color, general.color, kWidth, kHeight, name);
    EXPECT_TRUE(got.depth == general.depth) << name << ": depth differs";
  }
}

// The order matters: StatesOutsideTheDrawerTakeTheGeneralPath picks entries 0 and 8 by index, so
// new programs belong at the end.
const ProgramCase kPrograms[] = {
    {"ps11_modulate", "ps_1_1\ntex t0\nmul r0, t0, v0\n"},
    {"ps11_specular_second_stage", "ps_1_1\ntex t1\nmad r0, t1, v0, v1\n"},
    {"ps11_texkill", "ps_1_1\ntexkill t0\ntex t1\nmul r0, t1, v0\n"},
    {"ps14_two_phases", "ps_1_4\ntexcrd r1.rgb, t1\ntexld r0, t0\nmul r0, r0, v0\nadd r0.rgb, r0, r1\n"},
    {"ps14_constant_colour", "ps_1_4\nmov r0, c0\n"},
    {"ps20_modulate", "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n"},
    {"ps20_second_coordinates_only",
     "ps_2_0\ndcl t1.xy\ndcl v1\ndcl_2d s1\ntexld r0, t1, s1\nmad r0, r0, c1, v1\nmov oC0, r0\n"},
    {"ps20_discard",
     "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\nsub r1, t0, c1\ntexkill r1.xy\ntexld r0, t0, s0\nmul r0, r0, v0\n"
     "mov oC0, r0\n"},
    {"ps20_writes_depth",
     "ps_2_0\ndcl t0.xy\ndcl v0\nmul r1, t0, c1\nmov oDepth, r1.x\nmov oC0, v0\n"},
};

}  // namespace

TEST(ShaderPixelPath, ProgramsMatchTheGeneralPathUnderTheDrawersStates) {
  using D = IDirect3DDevice9*;
  // An empty lambda keeps the base states of draw: source-alpha blending and a less-or-equal depth
  // test. The alpha-test row has reference 0x50, which is 80, so alpha 81 passes and 80 fails.
  // Write mask 0x5 is red (1) plus blue (4), leaving green and alpha as cleared.
  const StateCase states[] = {
      {"alpha_blend_depth", true, [](D) {}},
      {"no_blend", true, [](D d) { set(d, D3DRS_ALPHABLENDENABLE, FALSE); }},
      {"additive_without_depth", true,
       [](D d) { set(d, D3DRS_DESTBLEND, D3DBLEND_ONE), set(d, D3DRS_ZENABLE, FALSE); }},
      {"alpha_test", true,
       [](D d) {
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x50);
       }},
      {"depth_greater_without_write", true,
       [](D d) { set(d, D3DRS_ZFUNC, D3DCMP_GREATER), set(d, D3DRS_ZWRITEENABLE, FALSE); }},
      {"x8_target_write_mask_flat", true,
       [](D d) { set(d, D3DRS_COLORWRITEENABLE, 0x5), set(d, D3DRS_SHADEMODE, D3DSHADE_FLAT); },
       target_options(D3DFMT_X8R8G8B8)},
      {"depth_always_d16_bias", true,
       [](D d) {
         set(d, D3DRS_ZFUNC, D3DCMP_ALWAYS), set(d, D3DRS_DEPTHBIAS, d3d9_test::float_bits(0.01f));
         set(d, D3DRS_SLOPESCALEDEPTHBIAS, d3d9_test::float_bits(0.5f));
       },
       target_options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, D3DFMT_D16)},
      // Other blends go through the general blend of the block tail.
      {"blend_srccolor", true, [](D d) { set(d, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR); }},
      {"separate_alpha_revsubtract", true,
       [](D d) { set(d, D3DRS_SEPARATEALPHABLENDENABLE, TRUE), set(d, D3DRS_BLENDOPALPHA, D3DBLENDOP_REVSUBTRACT); }},
      {"blend_destcolor_invdestalpha_x8_target", true,
       [](D d) { set(d, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR), set(d, D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA); },
       target_options(D3DFMT_X8R8G8B8)},
  };
  for (const ProgramCase& p : kPrograms)
    for (const StateCase& s : states) {
      SCOPED_TRACE(std::string(p.name) + " " + s.name);
      expect_same_as_general(p, s);
    }
}

// Multisampled targets: the program runs once per pixel, coverage and depth per sample; a
// program that writes depth takes the general path.
TEST(ShaderPixelPath, MultisampledTargetsMatchTheGeneralPath) {
  using D = IDirect3DDevice9*;
  // The drawer value in these rows is only a starting value; the loop below sets it for each
  // program.
  const StateCase states[] = {
      {"four_samples", true, [](D) {}, target_options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"four_samples_no_blend_alpha_test", true,
       [](D d) {
         set(d, D3DRS_ALPHABLENDENABLE, FALSE);
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x50);
       },
       target_options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"three_samples_additive_depth_greater", true,
       [](D d) {
         set(d, D3DRS_DESTBLEND, D3DBLEND_ONE), set(d, D3DRS_ZFUNC, D3DCMP_GREATER);
       },
       target_options(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_3_SAMPLES)},
      {"two_samples_antialiasing_off_srccolor", true,
       [](D d) { set(d, D3DRS_MULTISAMPLEANTIALIAS, FALSE), set(d, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR); },
       target_options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES)},
  };
  for (const ProgramCase& p : kPrograms)
    for (StateCase s : states) {
      SCOPED_TRACE(std::string(p.name) + " " + s.name);
      // The expected path depends on the program here, not the state, which is why the loop takes
      // its StateCase by value.
      s.drawer = std::string(p.name) != "ps20_writes_depth";
      expect_same_as_general(p, s);
    }
}

TEST(ShaderPixelPath, StatesOutsideTheDrawerTakeTheGeneralPath) {
  using D = IDirect3DDevice9*;
  // Here the drawer count must stay zero in every run, and the pictures must still agree. With a
  // colour mask of 0 the depth buffer is still written, so in that row the depth comparison is the
  // one that can tell runs apart.
  const StateCase states[] = {
      {"fog", false,
       [](D d) {
         set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), set(d, D3DRS_FOGCOLOR, 0xFF40C020);
         set(d, D3DRS_FOGSTART, d3d9_test::float_bits(0.2f)), set(d, D3DRS_FOGEND, d3d9_test::float_bits(0.8f));
       }},
      {"stencil", false,
       [](D d) { set(d, D3DRS_STENCILENABLE, TRUE), set(d, D3DRS_STENCILPASS, D3DSTENCILOP_INCR); }},
      {"srgb_write", false, [](D d) { set(d, D3DRS_SRGBWRITEENABLE, TRUE); }},
      {"nothing_written", false, [](D d) { set(d, D3DRS_COLORWRITEENABLE, 0); }},
  };
  // One program that only writes colour and one that also writes depth, so the choice of path is
  // checked for both kinds.
  for (const ProgramCase& p : {kPrograms[0], kPrograms[8]})
    for (const StateCase& s : states) {
      SCOPED_TRACE(std::string(p.name) + " " + s.name);
      expect_same_as_general(p, s);
    }
}

// Compiled pixel routines switched off: the same pictures from the interpreter, through the
// drawer on one and four threads and through the general path.
TEST(ShaderPixelPath, CompiledRoutinesDrawTheInterpretersPictures) {
  // Adds nothing to the base states, so blending and the depth test stay on.
  const States blended = [](IDirect3DDevice9*) {};
  const DeviceOptions multisampled = target_options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES);
  for (const ProgramCase& p : kPrograms)
    for (const DeviceOptions& options : {target_options(), multisampled})
      for (const PathRun& run : {PathRun{PathMode::Specialised, 1, "one_thread"},
                                 PathRun{PathMode::Specialised, 4, "four_threads"},
                                 PathRun{PathMode::General, 1, "general"}}) {
        const std::string name = std::string("compiled_") + p.name + "_" + run.label +
                                 (options.ms == D3DMULTISAMPLE_NONE ? "" : "_4_samples");
        // Needs the compiled routines to be on at this point, which holds on later passes because
        // each one switches them back on.
        Picture compiled = draw(p.text, blended, options, run.mode, run.threads);
        // The switch is global, so it is off for just the one draw that follows. Mode and thread
        // count stay the same, leaving the routines as the only difference between the two
        // pictures.
        platform::d3d9::jit::testing::set_compiled_routines(false);
        Picture interpreted = draw(p.text, blended, options, run.mode, run.threads);
        // Switched back on before the comparisons, so a mismatch cannot leave later draws on the
        // interpreter.
        platform::d3d9::jit::testing::set_compiled_routines(true);
        d3d9_test::expect_image(compiled.color, interpreted.color, kWidth, kHeight, name);
        EXPECT_TRUE(compiled.depth == interpreted.depth) << name << ": depth differs";
      }
}
