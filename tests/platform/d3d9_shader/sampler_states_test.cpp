// Pixel-program texture reads through the device's stages give the fixed-function picture
// for every filter and addressing combination a single level is read with, and for
// mipmapped textures (read with a level of detail), with coordinates well outside 0..1.
#include <algorithm>

#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

using d3d9_test::TestDevice;

// Draws one textured rectangle twice, once through the fixed-function stages and once through a
// ps_1_1 program that does the same multiplication, and compares the two pictures. A case supplies
// the filter, addressing mode, level count and sRGB flag, and its name labels the failure. The
// draw function makes a fresh device for each picture, so no state passes between the two runs.
// The fixed-function picture is the expected one, which means an error shared by both routes would
// not show here.
struct SamplerCase {
  const char* name;
  DWORD filter, address, levels;
  bool srgb;
};

std::vector<uint32_t> draw(const SamplerCase& c, bool with_shader) {
  TestDevice d;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  IDirect3DTexture9* tex = nullptr;
  EXPECT_EQ(d->CreateTexture(8, 4, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  // The level count must be the real one: Direct3D takes 0 as a request for the full chain, and
  // this loop would then fill nothing.
  for (UINT level = 0; level < c.levels; ++level) {
    D3DLOCKED_RECT r;
    EXPECT_EQ(tex->LockRect(level, &r, nullptr, 0), D3D_OK);
    // Three levels measure 8 x 4, 4 x 2 and 2 x 1. The max matters from a fourth level on, where 4
    // >> 3 would give a height of 0.
    const int w = 8 >> level, h = std::max(4 >> level, 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        static_cast<uint32_t*>(r.pBits)[y * (r.Pitch / 4) + x] =
            0x40000000u * uint32_t((x + y) & 3) + 0x00FF0000u * uint32_t(x & 1) + 0x0000FF00u * uint32_t(y & 1) +
            uint32_t(x * 31 + y * 7 + int(level) * 90);
    tex->UnlockRect(level);
  }
  d->SetTexture(0, tex);
  // Set for both runs: Direct3D ignores the texture stage operations while a pixel shader is
  // bound, so this drives only the fixed-function picture.
  d3d9_test::modulate_texture_by_diffuse(d.get());
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, c.filter);
  // Across the target u moves 3.5 in 16 pixels, which is 1.75 texels of the 8 per pixel, so the
  // texture is minified and smaller levels come into play. NONE keeps single-level cases on the
  // top level.
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, c.levels > 1 ? D3DTEXF_POINT : D3DTEXF_NONE);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
  d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF30A050);
  d->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, c.srgb);
  IDirect3DPixelShader9* ps = nullptr;
  if (with_shader) {
    shader_asm::Result r = shader_asm::assemble("ps_1_1\ntex t0\nmul r0, t0, v0\n");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(d->CreatePixelShader(r.tokens.data(), &ps), D3D_OK);
    d->SetPixelShader(ps);
  }
  // Coordinates from -1.3 to 2.2 across the target, a different diffuse per corner.
  const d3d9_test::ScreenVertex v[4] = {{0, 0, 0.5f, 1, 0xFFC08040, -1.3f, -0.7f},
                                        {16, 0, 0.5f, 1, 0xFF4080C0, 2.2f, -0.7f},
                                        {0, 16, 0.5f, 1, 0xFF80C040, -1.3f, 1.9f},
                                        {16, 16, 0.5f, 1, 0xFFFFFFFF, 2.2f, 1.9f}};
  d->SetFVF(d3d9_test::kScreenFvf);
  EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
  d->EndScene();
  std::vector<uint32_t> picture = d.pixels();
  // The device holds references to what is bound, so both are unbound before the local references
  // are released.
  d->SetPixelShader(nullptr);
  d->SetTexture(0, nullptr);
  if (ps) ps->Release();
  tex->Release();
  return picture;
}

TEST(ShaderSamplerStates, TextureReadsMatchTheFixedFunctionPicture) {
  const SamplerCase cases[] = {
      {"point_wrap", D3DTEXF_POINT, D3DTADDRESS_WRAP, 1, false},
      {"linear_wrap", D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 1, false},
      {"point_clamp", D3DTEXF_POINT, D3DTADDRESS_CLAMP, 1, false},
      {"linear_border", D3DTEXF_LINEAR, D3DTADDRESS_BORDER, 1, false},
      {"linear_mirror", D3DTEXF_LINEAR, D3DTADDRESS_MIRROR, 1, false},
      {"point_mirroronce", D3DTEXF_POINT, D3DTADDRESS_MIRRORONCE, 1, false},
      {"linear_wrap_srgb", D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 1, true},
      {"linear_mipmapped", D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 3, false},
  };
  for (const SamplerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both pictures come from the same case; only the pixel shader differs.
    std::vector<uint32_t> fixed = draw(c, false), shaded = draw(c, true);
    d3d9_test::expect_image(shaded, fixed, 16, 16, (std::string("sampler_") + c.name).c_str());
  }
}

}  // namespace
}  // namespace shader_test
