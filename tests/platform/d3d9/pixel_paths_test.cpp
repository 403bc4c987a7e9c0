// The specialised triangle drawers against the general path: a table of states, each drawn
// through the general path, through the specialised drawer (AVX2 where the CPU has it, and
// the baseline copy) and on several thread counts, must give the same colours and depths.
// States just outside what a drawer handles must take the general path.
#include <functional>
#include <set>
#include <string>

#include "d3d9_test_util.h"
#include "platform/d3d9/pixel_paths.h"
#include "platform/testing.h"

using namespace d3d9_test;
namespace pd = platform::d3d9::testing;

namespace {

// 70 = 17 * 4 + 2 and 37 = 18 * 2 + 1, so the last block column is 2 pixels wide and the last
// block row 1 pixel high. Sizes that divide evenly would leave the partial blocks at the right and
// bottom edges undrawn by these tests.
constexpr UINT kWidth = 70, kHeight = 37;  // a tile edge at x = 64; sizes not multiples of the 4 x 2 block

struct Textures {
  IDirect3DTexture9* pow2 = nullptr;  // 16 x 16 A8R8G8B8
  IDirect3DTexture9* npot = nullptr;  // 12 x 10 A8R8G8B8
  IDirect3DTexture9* x8 = nullptr;    // 16 x 16 X8R8G8B8
  IDirect3DTexture9* mips = nullptr;  // 32 x 32 A8R8G8B8, all levels
};

// Fills each level with a multiplicative pattern, so neighbouring texels differ in all channels,
// alpha included, and a wrong texel address shows up as a wrong colour. With levels = 0 Direct3D
// creates the full chain: 32 x 32 gets six levels, down to 1 x 1. The caller owns the reference
// returned.
IDirect3DTexture9* make_texture(IDirect3DDevice9* d, UINT w, UINT h, D3DFORMAT format, UINT levels = 1) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  for (UINT level = 0; level < t->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT lr;
    t->LockRect(level, &lr, nullptr, 0);
    // The sum wraps modulo 2^32, which is well defined for uint32_t. Texel 0 is 0x2468ACE1 and
    // texel 1 is 0xC2A0269A on level 0; texel 0 of level 1 is 0x258BF248. The level term keeps
    // equal indices on different levels apart, so sampling the wrong level changes the picture.
    for (uint32_t i = 0; i < desc.Width * desc.Height; ++i)
      static_cast<uint32_t*>(lr.pBits)[i] = i * 0x9E3779B9u + 0x2468ACE1u + level * 0x01234567u;
    t->UnlockRect(level);
  }
  return t;
}

// One row of the table. The states function runs on top of the defaults set in draw(), so a row
// lists just its differences from bilinear, alpha-blended, depth-tested drawing. A row without
// options gets a single-sampled A8R8G8B8 target.
struct PathCase {
  const char* name;
  bool specialised;  // the state takes a specialised drawer
  std::function<void(IDirect3DDevice9*, const Textures&)> states;
  DeviceOptions options = DeviceOptions{kWidth, kHeight, D3DFMT_A8R8G8B8};
};

// What one run of draw() leaves behind, copied out of the device so that it outlives it. A depth
// or sample vector stays empty if its surface could not be fetched.
struct Picture {
  std::vector<uint32_t> color, depth;
  // Compared as well as color, so a difference in a single sample is seen directly and not just
  // through the value read for its pixel.
  std::vector<uint32_t> samples;  // every stored sample of the target
  uint64_t specialised = 0;  // draw states that took a specialised drawer
};

// Draws the fixed scene under one case's states and returns the results. The path mode and thread
// count are global settings, not device state: they are set before the device is created and put
// back after it is destroyed, so a case does not inherit the mode of the one before.
Picture draw(const PathCase& c, PathMode mode, unsigned threads) {
  platform::testing::set_worker_threads(threads);
  use_path_mode(mode);
  Picture out;
  {
    // The inner scope destroys the device before the global settings are changed back below, so
    // its whole life is spent under the mode and thread count asked for.
    TestDevice d(c.options);
    Textures tex{make_texture(d.get(), 16, 16, D3DFMT_A8R8G8B8), make_texture(d.get(), 12, 10, D3DFMT_A8R8G8B8),
                 make_texture(d.get(), 16, 16, D3DFMT_X8R8G8B8), make_texture(d.get(), 32, 32, D3DFMT_A8R8G8B8, 0)};
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Cases that need another texture, or none, replace this binding in their states function; all
    // four textures exist for each case, whichever it uses.
    d->SetTexture(0, tex.pow2);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    modulate_texture_by_diffuse(d.get());
    // After the defaults, so the case can override them, and before Clear, so that a depth surface
    // bound by the case is the one cleared.
    c.states(d.get(), tex);
    // Depth 0.75 lies inside the range of the first triangle (0.2 to 0.9), so the depth test both
    // passes and fails within it. Under D3DCMP_GREATER just its far part is drawn, as the other
    // triangles reach no deeper than 0.6. The target's alpha of 0x80 makes the destination-alpha
    // blend factors differ from plain 0 and 1.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80336699, 0.75f, 0);
    d->SetFVF(kScreenFvf);
    // The counter runs on across devices and draws, so the case is judged by the difference over
    // its own draws.
    uint64_t before = pd::specialised_pixel_paths();
    d->BeginScene();
    // Past every edge of the target, with 1/w varying; across the tile edge; a small one; a
    // quad of one colour and depth at constant 1/w; each partly in front of the others.
    const ScreenVertex tris[4][3] = {
        {{-3.2f, -2.7f, 0.2f, 1.0f, 0xC0FF2010, -1.3f, -0.6f},
         {72.6f, 3.1f, 0.9f, 0.5f, 0x4010F0A0, 2.7f, 0.4f},
         {8.3f, 39.4f, 0.5f, 2.0f, 0xFF80FF40, 0.6f, 2.9f}},
        {{60.3f, 1.2f, 0.3f, 1, 0x90FFFFFF, 1.0f, 0.0f},
         {69.9f, 30.7f, 0.6f, 1, 0x20102030, 0.0f, 1.5f},
         {30.1f, 35.2f, 0.1f, 1, 0xE0A0A0A0, 1.7f, 0.9f}},
        {{5.5f, 20.2f, 0.05f, 1, 0xFF0000FF, 0.2f, 0.2f},
         {14.7f, 22.9f, 0.05f, 1, 0x8000FF00, 0.9f, 0.3f},
         {7.2f, 31.6f, 0.05f, 1, 0x40FF0000, 0.4f, 0.8f}},
        {{19.5f, 4.5f, 0.45f, 1, 0x80FF8040, 0.1f, 0.1f},
         {50.5f, 4.5f, 0.45f, 1, 0x80FF8040, 1.1f, 0.1f},
         {19.5f, 25.5f, 0.45f, 1, 0x80FF8040, 0.1f, 1.1f}},
    };
    // One call per triangle, in order: with blending on, each result depends on what the earlier
    // triangles left in the target and the depth buffer.
    for (const auto& t : tris) d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(ScreenVertex));
    // The other half of the rectangle begun by tris[3]. Together they cover pixels 20..50 by
    // 5..25, and the shared diagonal runs exactly through the centre of pixel (35, 15). The fill
    // rule must give that pixel to one triangle: its depth is equal in both and passes LESSEQUAL,
    // so drawing it twice would blend it twice.
    const ScreenVertex quad_rest[3] = {{50.5f, 4.5f, 0.45f, 1, 0x80FF8040, 1.1f, 0.1f},
                                       {50.5f, 25.5f, 0.45f, 1, 0x80FF8040, 1.1f, 1.1f},
                                       {19.5f, 25.5f, 0.45f, 1, 0x80FF8040, 0.1f, 1.1f}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad_rest, sizeof(ScreenVertex));
    d->EndScene();
    out.specialised = pd::specialised_pixel_paths() - before;
    out.color = d.pixels();
    // The getter adds a reference, which is released once the samples are copied.
    IDirect3DSurface9* rt = nullptr;
    if (d->GetRenderTarget(0, &rt) == D3D_OK) {
      out.samples = platform::d3d9::testing::read_samples(rt);
      rt->Release();
    }
    // Asks the device for the surface now bound, since a case may have replaced the one the device
    // was created with.
    IDirect3DSurface9* ds = nullptr;
    if (d->GetDepthStencilSurface(&ds) == D3D_OK) {
      out.depth = platform::d3d9::testing::read_depth(ds);
      ds->Release();
    }
    // One of these may still be bound to stage 0. The binding keeps it alive after this release,
    // and the device goes at the end of the scope.
    tex.pow2->Release();
    tex.npot->Release();
    tex.x8->Release();
    tex.mips->Release();
  }
  // Leaves the settings the other tests in this file expect to start from: no path forced.
  use_path_mode(PathMode::Specialised);
  platform::testing::set_worker_threads(0);
  return out;
}

// These three return void and take few arguments, so that the table below can chain several states
// in one statement with commas. Texture stage and sampler states go to stage 0, the one stage the
// scene's states set up.
void set(IDirect3DDevice9* d, D3DRENDERSTATETYPE s, DWORD v) { d->SetRenderState(s, v); }
void stage(IDirect3DDevice9* d, D3DTEXTURESTAGESTATETYPE s, DWORD v) { d->SetTextureStageState(0, s, v); }
void sampler(IDirect3DDevice9* d, D3DSAMPLERSTATETYPE s, DWORD v) { d->SetSamplerState(0, s, v); }

// A depth surface of its own sample count in place of the device's.
void depth_surface(IDirect3DDevice9* d, D3DMULTISAMPLE_TYPE ms) {
  // ASSERT_EQ leaves just this function when creation fails; draw() then carries on with the
  // device's own depth surface, and the test is already marked as failed.
  IDirect3DSurface9* ds = nullptr;
  ASSERT_EQ(d->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, ms, 0, FALSE, &ds, nullptr), D3D_OK);
  d->SetDepthStencilSurface(ds);
  // The device holds the surface while it is bound, so the creator's reference can go at once.
  ds->Release();
}

// Device options for the rows that need another target format, sample count or depth format; the
// size stays kWidth x kHeight because the pictures are compared at that size.
DeviceOptions options(D3DFORMAT target, D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE,
                      D3DFORMAT depth = D3DFMT_D24S8) {
  DeviceOptions o{kWidth, kHeight, target, ms};
  o.depth_format = depth;
  return o;
}

}  // namespace

// For each row, one single-threaded picture from the general path is the reference, and each run
// in kPathRuns must reproduce it. The second column is checked too, so a state that silently drops
// out of the specialised drawers fails even though its picture is still right.
TEST(PixelPaths, SpecialisedDrawersMatchTheGeneralPath) {
  using T = const Textures&;
  using D = IDirect3DDevice9*;
  // A new row needs a unique name, as it goes into the failure messages and image names, and the
  // right second column. Rows marked false are compared with the general path as well.
  const PathCase cases[] = {
      {"bilinear_blend_depth", true, [](D, T) {}},
      {"flat_colour", true,
       [](D d, T) {
         // Unbinding the texture is not enough: the default stage combines it with the diffuse
         // colour, so both colour and alpha are switched to diffuse alone.
         d->SetTexture(0, nullptr);
         stage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG1), stage(d, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
         stage(d, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), stage(d, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
         set(d, D3DRS_ZENABLE, FALSE), set(d, D3DRS_ALPHABLENDENABLE, FALSE);
       }},
      {"no_blend", true, [](D d, T) { set(d, D3DRS_ALPHABLENDENABLE, FALSE); }},
      {"additive", true, [](D d, T) { set(d, D3DRS_DESTBLEND, D3DBLEND_ONE); }},
      {"point_filter", true,
       [](D d, T) { sampler(d, D3DSAMP_MAGFILTER, D3DTEXF_POINT), sampler(d, D3DSAMP_MINFILTER, D3DTEXF_POINT); }},
      {"alpha_test", true,
       [](D d, T) {
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x30);
       }},
      {"alpha_test_without_depth", true,
       [](D d, T) {
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_LESS), set(d, D3DRS_ALPHAREF, 0x50);
         set(d, D3DRS_ZENABLE, FALSE);
       }},
      {"depth_less_without_write", true,
       [](D d, T) { set(d, D3DRS_ZFUNC, D3DCMP_LESS), set(d, D3DRS_ZWRITEENABLE, FALSE); }},
      {"depth_greater", true, [](D d, T) { set(d, D3DRS_ZFUNC, D3DCMP_GREATER); }},
      {"depth_always_d16", true, [](D d, T) { set(d, D3DRS_ZFUNC, D3DCMP_ALWAYS); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, D3DFMT_D16)},
      {"npot_texture_wrap", true, [](D d, T t) { d->SetTexture(0, t.npot); }},
      {"npot_texture_mirror", true,
       [](D d, T t) {
         // Sizes of 12 and 10 cannot be wrapped with a bit mask: texel 13 of 12 is texel 1, while
         // 13 & 11 gives 9.
         d->SetTexture(0, t.npot);
         // The vertices' u runs from -1.3 to 2.7 and v from -0.6 to 2.9, so both modes are taken
         // past their first reflection. MIRROR turns u = 1.7 into 0.3; MIRRORONCE turns v = -0.6
         // into 0.6 but clamps v = 2.9 to 1.
         sampler(d, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR), sampler(d, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE);
       }},
      {"clamp", true,
       [](D d, T) { sampler(d, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), sampler(d, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP); }},
      {"border", true,
       [](D d, T) {
         // A different mode on each axis, so that the two cannot be mixed up: leaving 0..1 in u
         // gives the border colour, leaving it in v repeats the texture.
         sampler(d, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER), sampler(d, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
         // Its channels all differ, which shows a swapped channel, and its alpha of 0x7F carries
         // the border into the blend as well.
         sampler(d, D3DSAMP_BORDERCOLOR, 0x7F20C0E0);
       }},
      {"x8_texture", true, [](D d, T t) { d->SetTexture(0, t.x8); }},
      {"x8_target", true, [](D, T) {}, options(D3DFMT_X8R8G8B8)},
      {"write_mask", true, [](D d, T) { set(d, D3DRS_COLORWRITEENABLE, 0x5); }},
      {"flat_shading", true, [](D d, T) { set(d, D3DRS_SHADEMODE, D3DSHADE_FLAT); }},
      {"texture_not_read", true,
       [](D d, T) { stage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG2), stage(d, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2); }},
      {"texture_colour_alpha_disabled", true,
       [](D d, T) { stage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG1), stage(d, D3DTSS_ALPHAOP, D3DTOP_DISABLE); }},
      {"cylindrical_wrap", true, [](D d, T) { set(d, D3DRS_WRAP0, D3DWRAP_U | D3DWRAP_V); }},
      // Multisampled targets: coverage and depth per sample, or the centre's for every sample
      // without antialiasing; depth surfaces of other sample counts test once per pixel.
      {"two_samples", true, [](D, T) {}, options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES)},
      {"three_samples_no_blend", true, [](D d, T) { set(d, D3DRS_ALPHABLENDENABLE, FALSE); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_3_SAMPLES)},
      {"four_samples", true, [](D, T) {}, options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"four_samples_additive_write_mask", true,
       [](D d, T) { set(d, D3DRS_DESTBLEND, D3DBLEND_ONE), set(d, D3DRS_COLORWRITEENABLE, 0xB); },
       options(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"four_samples_alpha_test_depth_greater", true,
       [](D d, T) {
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x30);
         set(d, D3DRS_ZFUNC, D3DCMP_GREATER);
       },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"three_samples_flat_colour_no_depth", true,
       [](D d, T) {
         // Unlike flat_colour, blending stays on here, so the partly covered pixels along the
         // edges must blend just their covered samples.
         d->SetTexture(0, nullptr);
         stage(d, D3DTSS_COLOROP, D3DTOP_SELECTARG1), stage(d, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
         set(d, D3DRS_ZENABLE, FALSE);
       },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_3_SAMPLES)},
      {"two_samples_d16_no_write", true,
       [](D d, T) { set(d, D3DRS_ZFUNC, D3DCMP_LESS), set(d, D3DRS_ZWRITEENABLE, FALSE); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, D3DFMT_D16)},
      {"four_samples_no_blend_no_depth_write", true,
       [](D d, T) { set(d, D3DRS_ALPHABLENDENABLE, FALSE), set(d, D3DRS_ZWRITEENABLE, FALSE); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"four_samples_antialiasing_off", true, [](D d, T) { set(d, D3DRS_MULTISAMPLEANTIALIAS, FALSE); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"two_samples_antialiasing_off_alpha_test", true,
       [](D d, T) {
         set(d, D3DRS_MULTISAMPLEANTIALIAS, FALSE);
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_LESS), set(d, D3DRS_ALPHAREF, 0x90);
       },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES)},
      {"four_sample_target_one_sample_depth", true, [](D d, T) { depth_surface(d, D3DMULTISAMPLE_NONE); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"two_sample_target_four_sample_depth", true, [](D d, T) { depth_surface(d, D3DMULTISAMPLE_4_SAMPLES); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES)},
      {"one_sample_target_four_sample_depth_alpha_test", true,
       [](D d, T) {
         // The alpha test comes on top of the mismatched counts: a pixel it rejects must leave the
         // depth surface as it was, which the depth comparison checks.
         depth_surface(d, D3DMULTISAMPLE_4_SAMPLES);
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x30);
       }},
      // A level of detail from the derivatives: minified and magnified parts in each triangle.
      {"mip_linear", true,
       [](D d, T t) { d->SetTexture(0, t.mips), sampler(d, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR); }},
      {"mip_point_point_filter_bias", true,
       [](D d, T t) {
         // Point mip filtering picks a single level, so a small error in the level of detail near
         // a switching point changes whole pixels rather than a weight.
         d->SetTexture(0, t.mips), sampler(d, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
         sampler(d, D3DSAMP_MAGFILTER, D3DTEXF_POINT), sampler(d, D3DSAMP_MINFILTER, D3DTEXF_POINT);
         // Sampler states are DWORDs, so the float travels as its bit pattern; converting the
         // value instead would give 0. The bias moves the switch between levels: a level of detail
         // of 0.3 would take level 0, and with 0.7 added it takes level 1.
         sampler(d, D3DSAMP_MIPMAPLODBIAS, float_bits(0.7f));
       }},
      {"mip_linear_max_level_four_samples", true,
       [](D d, T t) {
         // MAXMIPLEVEL 1 makes the 16 x 16 level the most detailed one used, so magnified parts
         // must not reach the 32 x 32 level.
         d->SetTexture(0, t.mips), sampler(d, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR), sampler(d, D3DSAMP_MAXMIPLEVEL, 1);
       },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"min_filter_differs", true, [](D d, T) { sampler(d, D3DSAMP_MINFILTER, D3DTEXF_POINT); }},
      {"min_filter_differs_alpha_test_flat", true,
       [](D d, T) {
         // The reverse of the row above: point when magnifying, linear when minifying. Even
         // without mipmaps the level of detail is needed here, to choose between the two filters.
         sampler(d, D3DSAMP_MAGFILTER, D3DTEXF_POINT), set(d, D3DRS_SHADEMODE, D3DSHADE_FLAT);
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x30);
       }},
      // Other blends: factors, operations and separate alpha through the general blend.
      {"blend_srccolor", true, [](D d, T) { set(d, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR); }},
      {"blend_revsubtract", true, [](D d, T) { set(d, D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT); }},
      {"separate_alpha", true, [](D d, T) { set(d, D3DRS_SEPARATEALPHABLENDENABLE, TRUE); }},
      {"blend_destcolor_zero_depth_off", true,
       [](D d, T) {
         set(d, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR), set(d, D3DRS_DESTBLEND, D3DBLEND_ZERO);
         set(d, D3DRS_ZENABLE, FALSE);
       }},
      {"blend_factor_min_x8_target", true,
       [](D d, T) {
         set(d, D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR), set(d, D3DRS_DESTBLEND, D3DBLEND_INVBLENDFACTOR);
         set(d, D3DRS_BLENDFACTOR, 0x40C08020), set(d, D3DRS_BLENDOP, D3DBLENDOP_MIN);
       },
       options(D3DFMT_X8R8G8B8)},
      {"blend_both_inv_src_alpha_max", true,
       [](D d, T) { set(d, D3DRS_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA), set(d, D3DRS_BLENDOP, D3DBLENDOP_MAX); }},
      {"blend_src_alpha_sat_dest_alpha_subtract", true,
       [](D d, T) {
         set(d, D3DRS_SRCBLEND, D3DBLEND_SRCALPHASAT), set(d, D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA);
         set(d, D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT);
       }},
      {"four_samples_blend_invsrccolor", true,
       [](D d, T) { set(d, D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR), set(d, D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"fog", true,
       [](D d, T) {
         set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), set(d, D3DRS_FOGCOLOR, 0xFF40C020);
         set(d, D3DRS_FOGSTART, float_bits(0.2f)), set(d, D3DRS_FOGEND, float_bits(0.8f));
       }},
      {"fog_exp_from_w_no_blend_mipmapped", true,
       [](D d, T t) {
         // A projection with a w column: table fog reads w.
         D3DMATRIX p{};
         // _34 = 1 with _44 left at 0 makes w equal to z, which marks the projection as a
         // perspective one.
         p._11 = p._22 = p._33 = p._34 = 1;
         // The vertices are already in screen space, so the matrix does not move them; it decides
         // what the fog reads. In the first triangle 1/w is 1, 0.5 and 2, so w is 1, 2 and 0.5,
         // and exp(-0.7 w) keeps about 0.50, 0.25 and 0.70 of the colour.
         d->SetTransform(D3DTS_PROJECTION, &p);
         set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGTABLEMODE, D3DFOG_EXP), set(d, D3DRS_FOGCOLOR, 0xFFC02080);
         set(d, D3DRS_FOGDENSITY, float_bits(0.7f)), set(d, D3DRS_ALPHABLENDENABLE, FALSE);
         // Fog and mipmapping both depend on the varying 1/w, and this row runs them together.
         d->SetTexture(0, t.mips), sampler(d, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
       }},
      {"fog_exp2_alpha_test_no_depth", true,
       [](D d, T) {
         set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGTABLEMODE, D3DFOG_EXP2), set(d, D3DRS_FOGCOLOR, 0xFF2040FF);
         set(d, D3DRS_FOGDENSITY, float_bits(1.9f)), set(d, D3DRS_ZENABLE, FALSE);
         set(d, D3DRS_ALPHATESTENABLE, TRUE), set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER), set(d, D3DRS_ALPHAREF, 0x30);
       }},
      {"fog_linear_equal_ends_additive_flat_colour", true,
       [](D d, T) {
         set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), set(d, D3DRS_FOGCOLOR, 0xFF808080);
         set(d, D3DRS_FOGSTART, float_bits(0.5f)), set(d, D3DRS_FOGEND, float_bits(0.5f));
         set(d, D3DRS_DESTBLEND, D3DBLEND_ONE), d->SetTexture(0, nullptr);
       }},
      {"vertex_fog", true,
       [](D d, T) { set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGCOLOR, 0xFF40C020); }},
      // Just outside: the general path.
      {"fog_four_samples", false,
       [](D d, T) {
         set(d, D3DRS_FOGENABLE, TRUE), set(d, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), set(d, D3DRS_FOGCOLOR, 0xFF40C020);
         set(d, D3DRS_FOGSTART, float_bits(0.2f)), set(d, D3DRS_FOGEND, float_bits(0.8f));
       },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
      {"stencil", false,
       [](D d, T) { set(d, D3DRS_STENCILENABLE, TRUE), set(d, D3DRS_STENCILPASS, D3DSTENCILOP_INCR); }},
      {"srgb_texture", false, [](D d, T) { sampler(d, D3DSAMP_SRGBTEXTURE, TRUE); }},
      {"multisampled_target_stencil", false,
       [](D d, T) { set(d, D3DRS_STENCILENABLE, TRUE), set(d, D3DRS_STENCILPASS, D3DSTENCILOP_INCR); },
       options(D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES)},
  };
  for (const PathCase& c : cases) {
    // Names the case in failures raised inside draw() too, such as a texture that could not be
    // created.
    SCOPED_TRACE(c.name);
    Picture general = draw(c, PathMode::General, 1);
    // Guards the reference: if the general mode took a specialised drawer, the comparisons below
    // would set that drawer against itself.
    EXPECT_EQ(general.specialised, 0u);
    for (const PathRun& run : kPathRuns) {
      Picture p = draw(c, run.mode, run.threads);
      std::string name = std::string("paths_") + c.name + "_" + run.label;
      // The counter must stay at 0 for the rows marked false and rise for the others; how far it
      // rises does not matter.
      EXPECT_EQ(p.specialised > 0, c.specialised) << name;
      expect_image(p.color, general.color, kWidth, kHeight, name);
      // Exact equality, sample by sample. EXPECT_TRUE on the comparison reports the name without
      // printing the contents of the vectors.
      EXPECT_TRUE(p.samples == general.samples) << name << ": samples differ";
      EXPECT_TRUE(p.depth == general.depth) << name << ": depth differs";
    }
  }
}

// Checks the switch itself, since the comparison of the baseline copy means something only if
// forcing it takes effect. The last call leaves nothing forced for the tests that follow.
TEST(PixelPaths, BaselineSwitchTurnsOffTheAvx2Drawers) {
  pd::force_baseline_pixel_path(true);
  EXPECT_FALSE(pd::avx2_pixel_paths());
  pd::force_baseline_pixel_path(false);
  // __builtin_cpu_supports returns some nonzero int when the feature is there, not necessarily 1,
  // so it is made a bool before the comparison.
  EXPECT_EQ(pd::avx2_pixel_paths(), bool(__builtin_cpu_supports("avx2")));
}

// The comparisons with the general path cover the AVX-512 copies only where the CPU runs them.
TEST(PixelPaths, Avx2SwitchTurnsOffTheAvx512Drawers) {
  // All four features are required together. The skip comes before any switch is touched, so there
  // is nothing to put back.
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512vl") ||
      !__builtin_cpu_supports("avx512bw") || !__builtin_cpu_supports("avx512dq"))
    GTEST_SKIP() << "no AVX-512 on this CPU: its drawer copies are not compared with the general path here";
  // Holds only if no earlier test left a path forced, which is why each of them resets its
  // switches.
  EXPECT_TRUE(pd::avx512_pixel_paths());
  pd::force_avx2_pixel_path(true);
  EXPECT_FALSE(pd::avx512_pixel_paths());
  // The switch goes down one step: AVX-512 is off, but AVX2 must remain in use rather than the
  // baseline.
  EXPECT_TRUE(pd::avx2_pixel_paths());
  // Cleared before the baseline is forced, so that the next check shows the baseline switch
  // turning off AVX-512 by itself.
  pd::force_avx2_pixel_path(false);
  pd::force_baseline_pixel_path(true);
  EXPECT_FALSE(pd::avx512_pixel_paths());
  pd::force_baseline_pixel_path(false);
  EXPECT_TRUE(pd::avx512_pixel_paths());
}

namespace {

// Vertex fog that varies over a triangle (from the specular alpha of screen vertices), with
// flat and smooth shading: the specialised drawer interpolates it as the general path does.
std::vector<uint32_t> draw_vertex_fog(PathMode mode, unsigned threads, bool flat) {
  // The members follow the order the vertex format below prescribes: position with rhw, diffuse,
  // specular. The size, 24 bytes, is the stride given to the draw.
  struct FogVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
  };
  platform::testing::set_worker_threads(threads);
  use_path_mode(mode);
  std::vector<uint32_t> pixels;
  {
    TestDevice d(DeviceOptions{kWidth, kHeight, D3DFMT_A8R8G8B8});
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Flat shading takes the diffuse colour from the first vertex, while the fog factor still
    // varies over the triangle.
    d->SetRenderState(D3DRS_SHADEMODE, flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    // No fog mode is set, neither table nor vertex, so the factor comes from the alpha of the
    // specular colour: 0xFF leaves the pixel unfogged, 0x00 gives the pure fog colour.
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFF30A0E0);
    // Shows the diffuse colour alone, so what is added to it can come just from the fog.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    // The specular alphas 0xFF, 0x10 and 0x90 keep 1, about 0.06 and about 0.56 of the diffuse
    // colour. At the second vertex red becomes 0.063 * 0x20 + 0.937 * 0x30, about 47. The
    // different rhw values make an interpolation without perspective correction give other
    // colours.
    const FogVertex tri[3] = {{-2.5f, 1.5f, 0.3f, 1.0f, 0xFFFF4020, 0xFF000000},
                              {69.5f, 6.2f, 0.6f, 0.25f, 0xFF20FF40, 0x10000000},
                              {20.7f, 36.1f, 0.4f, 2.0f, 0xFF4020FF, 0x90000000}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(FogVertex));
    d->EndScene();
    pixels = d.pixels();
  }
  use_path_mode(PathMode::Specialised);
  platform::testing::set_worker_threads(0);
  return pixels;
}

}  // namespace

// Compares both shading modes with a reference of their own, drawn by the general path on one
// thread.
TEST(PixelPaths, VaryingVertexFogMatchesTheGeneralPath) {
  for (bool flat : {false, true}) {
    std::vector<uint32_t> general = draw_vertex_fog(PathMode::General, 1, flat);
    std::set<uint32_t> colours(general.begin(), general.end());
    // Keeps the comparison from passing on an unfogged or evenly fogged picture. The flat run is
    // the telling one: its diffuse colour is constant, so more than 100 colours can come only from
    // a varying fog factor.
    EXPECT_GT(colours.size(), 100u) << "the fog varies over the triangle";
    for (const PathRun& run : kPathRuns) {
      // Read around the whole call, as draw_vertex_fog returns just the pixels. The reference was
      // drawn earlier, so it cannot add to this difference.
      uint64_t before = pd::specialised_pixel_paths();
      std::vector<uint32_t> p = draw_vertex_fog(run.mode, run.threads, flat);
      EXPECT_GT(pd::specialised_pixel_paths(), before) << run.label;
      // The flat_ part keeps the image names of the two shading modes apart.
      expect_image(p, general, kWidth, kHeight, std::string("paths_vertex_fog_") + (flat ? "flat_" : "") + run.label);
    }
  }
}
