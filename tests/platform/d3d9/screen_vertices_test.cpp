// Screen-space vertices read through their own path when positions are floats and colours
// D3DCOLOR; everything else goes through the general element fetch.
#include <algorithm>

#include "d3d9_test_util.h"

using namespace d3d9_test;

// The image must equal the one from the same colours given as UBYTE4N through a
// declaration, with specular added and fog taken from the specular alpha.
TEST(ScreenVertices, ByteColoursGiveTheImageOfTheGeneralFetch) {
  // The colour fields start at bytes 16 and 20, which is the layout the FVF in the other branch
  // implies. ByteVertexT has the same size and offsets, and its declaration spells them out, so a
  // field moved in one struct must move in both paths.
  struct ColorVertexT {
    float x, y, z, rhw;
    DWORD diffuse, specular;
  };
  struct ByteVertexT {
    float x, y, z, rhw;
    uint8_t diffuse[4], specular[4];  // r, g, b, a
  };
  // D3DCOLOR is 0xAARRGGBB, which lies in little-endian memory as b, g, r, a, whereas UBYTE4N maps
  // byte 0 to red. The shifts reorder the channels: 0xFFFF2000 becomes {FF, 20, 00, FF}.
  auto bytes = [](DWORD c, uint8_t out[4]) {
    out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c), out[3] = uint8_t(c >> 24);
  };
  auto render = [&](const ColorVertexT (&quad)[4], bool general) {
    TestDevice dev(DeviceOptions{8, 8});
    IDirect3DDevice9* d = dev.get();
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Neither a table nor a vertex fog mode is set, so the fog factor comes from the specular
    // alpha.
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGCOLOR, 0xFF00C0FF);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    IDirect3DVertexDeclaration9* decl = nullptr;
    if (general) {
      const D3DVERTEXELEMENT9 elements[] = {
          {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
          {0, 16, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
          {0, 20, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
          D3DDECL_END()};
      EXPECT_EQ(d->CreateVertexDeclaration(elements, &decl), D3D_OK);
      d->SetVertexDeclaration(decl);
      ByteVertexT v[4];
      for (int i = 0; i < 4; ++i) {
        v[i] = {quad[i].x, quad[i].y, quad[i].z, quad[i].rhw, {}, {}};
        bytes(quad[i].diffuse, v[i].diffuse);
        bytes(quad[i].specular, v[i].specular);
      }
      EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    } else {
      d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
      EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    }
    d->EndScene();
    // Stays null on the FVF path, where no declaration is made.
    if (decl) decl->Release();
    return dev.pixels();
  };
  // Edges at -0.5 and 7.5 enclose the pixel centres 0 to 7, so the quad fills the target. The
  // specular alphas run from 0x20 to 0xFF, which makes the fog vary along with the colours.
  const ColorVertexT gradient[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF2000, 0x20004080},
                                    {7.5f, -0.5f, 0.5f, 1, 0x8000FF40, 0x60100000},
                                    {-0.5f, 7.5f, 0.5f, 1, 0x402040FF, 0xA0000010},
                                    {7.5f, 7.5f, 0.5f, 1, 0xFFFFFFFF, 0xFF202020}};
  expect_image(render(gradient, false), render(gradient, true), 8, 8, "screen_vertex_colours");
  // One colour: (diffuse + specular) fogged by the specular alpha 0x20.
  ColorVertexT flat[4];
  for (int i = 0; i < 4; ++i) flat[i] = {gradient[i].x, gradient[i].y, 0.5f, 1, 0xFFFF2000, 0x20004080};
  // Index 9 is pixel (1, 1) of the 8-wide image.
  uint32_t p = render(flat, false)[9];
  float f = float(0x20) / 255.0f;
  // A factor of 1 keeps the colour and 0 gives pure fog. With f = 32/255, red is 255 * f = 32,
  // green is 96 * f + 192 * (1 - f) = 180 and blue is 128 * f + 255 * (1 - f) = 239, each allowed
  // to be off by one.
  auto fogged = [&](float colour, float fog) {
    return double(uint32_t(std::min(1.0f, f * colour + (1 - f) * fog) * 255 + 0.5f));
  };
  EXPECT_NEAR(double((p >> 16) & 0xFF), fogged(1.0f, 0.0f), 1.0);
  EXPECT_NEAR(double((p >> 8) & 0xFF), fogged(float(0x20 + 0x40) / 255.0f, float(0xC0) / 255.0f), 1.0);
  EXPECT_NEAR(double(p & 0xFF), fogged(float(0x80) / 255.0f, 1.0f), 1.0);
}
