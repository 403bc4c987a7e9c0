// The one-stage fast combiner against the general one: the same state drawn with a
// pass-through second stage (which takes the general path) gives the same pixels, for a
// table of operations and arguments, with blending and depth, on any number of threads.
#include <platform/testing.h>

#include <string>

#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

// The operations and arguments of stage 0, which draw hands to the device unchanged.
struct StageCase {
  DWORD color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alpha_arg2;
};

// Renders one fixed scene on a new device and returns its back buffer. Two calls that differ in
// pass_through_stage or threads must give equal pixels, so everything else in the scene is
// constant.
std::vector<uint32_t> draw(const StageCase& c, bool pass_through_stage, bool textured, unsigned threads) {
  platform::testing::set_worker_threads(threads);
  DeviceOptions o{40, 24};
  // A target with alpha lets the comparison cover the alpha results too. Depth stays on through
  // the default of DeviceOptions, which the depth test below needs.
  o.format = D3DFMT_A8R8G8B8;
  TestDevice d(o);
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  // Gives a varied pattern whose alpha is at least 0x10, so no texel is fully transparent: texel 0
  // becomes 0x10000000 and texel 1 stays 0x9E3779B9.
  for (uint32_t i = 0; i < 64; ++i) static_cast<uint32_t*>(lr.pBits)[i] = (i * 0x9E3779B9u) | 0x10000000u;
  t->UnlockRect(0);

  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  if (textured) d->SetTexture(0, t);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_COLOROP, c.color_op);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, c.color_arg1);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, c.color_arg2);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alpha_op);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alpha_arg1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alpha_arg2);
  if (pass_through_stage) {
    // Stage 1 is disabled by default. Selecting D3DTA_CURRENT hands on the result of stage 0
    // unchanged, so this adds a stage without altering the picture.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  }
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80336699, 1.0f, 0);
  d->SetFVF(kScreenFvf);
  d->BeginScene();
  // Two overlapping triangles of varying colour and depth: partial blocks, depth that
  // passes and fails, blending over the clear and over the first triangle.
  ScreenVertex a[3] = {{1.3f, 0.7f, 0.2f, 1, 0xC0FF2010, 0.1f, 0.2f},
                       {38.6f, 3.2f, 0.8f, 1, 0x4010F0A0, 2.3f, 0.4f},
                       {9.1f, 22.9f, 0.5f, 1, 0xFF80FF40, 0.6f, 1.9f}};
  ScreenVertex b[3] = {{30.2f, 0.4f, 0.3f, 1, 0x90FFFFFF, 1.0f, 0.0f},
                       {35.7f, 23.5f, 0.3f, 1, 0x20102030, 0.0f, 1.5f},
                       {2.4f, 12.2f, 0.6f, 1, 0xE0A0A0A0, 1.7f, 0.9f}};
  // The order matters: the second triangle is blended over the first and tested against the depth
  // it wrote.
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, a, sizeof(ScreenVertex));
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, b, sizeof(ScreenVertex));
  d->EndScene();
  std::vector<uint32_t> out = d.pixels();
  t->Release();
  return out;
}

}  // namespace

TEST(CombinerPaths, OneStageFastPathMatchesGeneralCombiner) {
  const DWORD D = D3DTA_DIFFUSE, T = D3DTA_TEXTURE, C = D3DTA_CURRENT;
  // Includes swapped arguments, a texture multiplied by itself, a disabled alpha operation, and
  // D3DTA_CURRENT in stage 0, where it means the diffuse colour as no stage comes before.
  const StageCase cases[] = {
      {D3DTOP_MODULATE, T, D, D3DTOP_MODULATE, T, D},
      {D3DTOP_MODULATE, D, T, D3DTOP_SELECTARG1, T, D},
      {D3DTOP_SELECTARG1, T, D, D3DTOP_SELECTARG2, T, D},
      {D3DTOP_SELECTARG2, T, C, D3DTOP_MODULATE, C, T},
      {D3DTOP_SELECTARG1, D, T, D3DTOP_DISABLE, T, D},
      {D3DTOP_MODULATE, T, T, D3DTOP_DISABLE, D, D},
  };
  for (const StageCase& c : cases)
    for (bool textured : {true, false}) {
      // Names the failure images, so it must differ for each case; the first one with a texture is
      // combiner_4_2_0_4_tex.
      std::string name = "combiner_" + std::to_string(c.color_op) + "_" + std::to_string(c.color_arg1) + "_" +
                         std::to_string(c.color_arg2) + "_" + std::to_string(c.alpha_op) + (textured ? "_tex" : "");
      std::vector<uint32_t> fast = draw(c, false, textured, 1);
      // Drawn on three threads against one for the fast path, so a difference caused by splitting
      // the work shows up as well.
      std::vector<uint32_t> general = draw(c, true, textured, 3);
      expect_image(fast, general, 40, 24, name);
    }
  // The worker count outlasts draw, whose last call left it at 3, so it is set again before other
  // tests run.
  platform::testing::set_worker_threads(0);
}
