// Device behaviours where the runtime and drivers decide what the documentation leaves
// open or words loosely: mip levels without mipmapping, linear fog with equal start and
// end, texture transforms of screen-space vertices, projection without a count, Clear's
// colour and arguments, and what bindings do to reference counts. Drawn and read back.
#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;

// A 4 x 4 device with depth, culling and lighting off.
struct Plain {
  TestDevice d{DeviceOptions{4, 4}};
  Plain() {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
};

// Stage 0 shows the texture alone.
void texture_alone(IDirect3DDevice9* d, IDirect3DBaseTexture9* t) {
  d->SetTexture(0, t);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
}

// A managed texture with every texel of level l set to colours[l].
IDirect3DTexture9* level_coloured_texture(IDirect3DDevice9* d, UINT size, const std::vector<uint32_t>& colours) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(size, size, UINT(colours.size()), 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
            D3D_OK);
  for (UINT l = 0; l < colours.size(); ++l) {
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(l, &desc);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(l, &lr, nullptr, 0), D3D_OK);
    for (UINT i = 0; i < desc.Width * desc.Height; ++i) static_cast<uint32_t*>(lr.pBits)[i] = colours[l];
    t->UnlockRect(l);
  }
  return t;
}

// Screen rectangle [x0, x1) x [y0, y1), coordinates 0..1 across it.
void draw_screen_rect(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, DWORD color = 0xFFFFFFFF) {
  ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 0, 0},
                       {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 1, 0},
                       {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 0, 1},
                       {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 1, 1}};
  d->SetFVF(kScreenFvf);
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
}

TEST(SamplerMipLevels, WithoutMipmappingOnlyTheTopLevelIsSampled) {
  // Levels red, green, blue; the 4 x 4 texture drawn at 4 x 4 and minified to 1 x 1.
  const struct {
    DWORD mip_filter, max_level;
    uint32_t full, minified;
  } cases[] = {
      {D3DTEXF_NONE, 0, kRed, kRed},
      {D3DTEXF_NONE, 1, kRed, kRed},
      {D3DTEXF_NONE, 2, kRed, kRed},
      {D3DTEXF_POINT, 1, kGreen, kBlue},  // mipmapping: MAXMIPLEVEL is the most detailed level
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << c.mip_filter << " max level " << c.max_level);
    Plain p;
    IDirect3DTexture9* t = level_coloured_texture(p.d.get(), 4, {kRed, kGreen, kBlue});
    texture_alone(p.d.get(), t);
    p.d->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip_filter);
    p.d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, c.max_level);
    p.d->BeginScene();
    draw_screen_rect(p.d.get(), 0, 0, 4, 4);
    p.d->EndScene();
    EXPECT_EQ(p.d.pixels(), std::vector<uint32_t>(16, c.full));
    p.d->BeginScene();
    draw_screen_rect(p.d.get(), 0, 0, 1, 1);
    p.d->EndScene();
    EXPECT_EQ(p.d.pixels()[0], c.minified);
    p.d->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST(LinearFog, EqualStartAndEndFogsWhatLiesBeyondAndNothingNearer) {
  // Identity transforms: eye z and device z are the vertex z. The left half lies at 0.25,
  // the right half at 0.75; start = end = 0.5.
  for (bool table : {false, true}) {
    SCOPED_TRACE(table ? "table fog" : "vertex fog");
    Plain p;
    p.d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    p.d->SetRenderState(D3DRS_FOGCOLOR, kBlue);
    p.d->SetRenderState(table ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    p.d->SetRenderState(D3DRS_FOGSTART, float_bits(0.5f));
    p.d->SetRenderState(D3DRS_FOGEND, float_bits(0.5f));
    p.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    p.d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    p.d->SetFVF(kColorFvf);
    p.d->BeginScene();
    for (float z : {0.25f, 0.75f}) {
      const float x0 = z < 0.5f ? -1.0f : 0.0f, x1 = x0 + 1.0f;
      const ColorVertex v[4] = {{x0, 1, z, kRed, 0, 0}, {x1, 1, z, kRed, 0, 0}, {x0, -1, z, kRed, 0, 0}, {x1, -1, z, kRed, 0, 0}};
      ASSERT_EQ(p.d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
    p.d->EndScene();
    std::vector<uint32_t> expected(16);
    for (int i = 0; i < 16; ++i) expected[size_t(i)] = i % 4 < 2 ? kRed : kBlue;
    expect_image(p.d.pixels(), expected, 4, 4, table ? "fog_equal_table" : "fog_equal_vertex");
  }
}

// A 2 x 1 texture, red then green, over a 2 x 1 rectangle with the coordinates given.
struct CoordinateVertex {
  float x, y, z, rhw;
  float t[4];
};

std::vector<uint32_t> draw_with_coordinates(Plain& p, DWORD fvf, DWORD flags, const float (*coords)[4]) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(p.d->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  static_cast<uint32_t*>(lr.pBits)[0] = kRed;
  static_cast<uint32_t*>(lr.pBits)[1] = kGreen;
  t->UnlockRect(0);
  texture_alone(p.d.get(), t);
  p.d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  p.d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  p.d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
  // A matrix that would halve u: the whole rectangle red if it were applied.
  D3DMATRIX half{};
  half._11 = 0.5f, half._22 = 1, half._33 = 1, half._44 = 1;
  p.d->SetTransform(D3DTS_TEXTURE0, &half);
  const float xs[4] = {-0.5f, 1.5f, -0.5f, 1.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  CoordinateVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0.5f, 1, {coords[i][0], coords[i][1], coords[i][2], coords[i][3]}};
  p.d->SetFVF(fvf);
  p.d->BeginScene();
  EXPECT_EQ(p.d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  p.d->EndScene();
  p.d->SetTexture(0, nullptr);
  t->Release();
  std::vector<uint32_t> px = p.d.pixels();
  return {px[0], px[1]};
}

TEST(TextureCoordinateTransforms, ScreenVerticesTakeNoneAndProjectionWithoutCountUsesTheSetsSize) {
  const std::vector<uint32_t> plain = {kRed, kGreen};
  // u, v in 0..1 across the rectangle: texel 0 in the left pixel, texel 1 in the right.
  const float uv[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
  {
    Plain p;
    EXPECT_EQ(draw_with_coordinates(p, D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), D3DTTFF_COUNT2, uv),
              plain);
  }
  // Three-component coordinates scaled by their third: projected without a count divides
  // by it. Four components with the fourth as divisor, the third left at 0.
  const float by_third[4][4] = {{0, 0, 4, 0}, {4, 0, 4, 0}, {0, 4, 4, 0}, {4, 4, 4, 0}};
  const float by_fourth[4][4] = {{0, 0, 0, 2}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 2, 0, 2}};
  const struct {
    DWORD fvf;
    const float (*coords)[4];
  } projected[] = {
      {D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), by_fourth},
      {D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), by_third},
  };
  for (const auto& c : projected) {
    Plain p;
    EXPECT_EQ(draw_with_coordinates(p, c.fvf, D3DTTFF_PROJECTED, c.coords), plain) << std::hex << c.fvf;
  }
}

TEST(Clear, WritesTheColourAsADrawWouldWithSrgbWrite) {
  Plain p;
  p.d->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
  p.d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  p.d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const DWORD colour = 0xFF804000;
  p.d->BeginScene();
  draw_screen_rect(p.d.get(), 0, 0, 2, 4, colour);
  p.d->EndScene();
  D3DRECT right{2, 0, 4, 4};
  ASSERT_EQ(p.d->Clear(1, &right, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> px = p.d.pixels();
  EXPECT_EQ(px[0], 0xFFBC8900u);  // 0x80 and 0x40 encoded; 0 stays 0
  EXPECT_EQ(px[3], px[0]);
  // Off again, Clear writes the value as given.
  p.d->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
  ASSERT_EQ(p.d->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
  EXPECT_EQ(p.d.pixels()[0], colour);
}

TEST(Clear, ARectangleListWithoutCountClearsNothingACountWithoutListTheViewport) {
  Plain p;
  D3DRECT r{0, 0, 2, 2};
  EXPECT_EQ(p.d->Clear(0, &r, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  EXPECT_EQ(p.d.pixels(), std::vector<uint32_t>(16, kBlack));
  D3DVIEWPORT9 vp{1, 1, 2, 2, 0.0f, 1.0f};
  ASSERT_EQ(p.d->SetViewport(&vp), D3D_OK);
  EXPECT_EQ(p.d->Clear(2, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> expected(16, kBlack);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) expected[size_t(y * 4 + x)] = kGreen;
  expect_image(p.d.pixels(), expected, 4, 4, "clear_count_without_list");
}

TEST(ReferenceCounts, BoundObjectsLiveOnWithoutAReferenceOfTheirOwn) {
  // Buffers, a texture and a declaration bound, then released by their creator: every
  // release reports 0, and the draw that follows still reads them.
  Plain p;
  IDirect3DDevice9* d = p.d.get();
  IDirect3DTexture9* t = level_coloured_texture(d, 1, {kGreen});
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                {3.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 3.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                {3.5f, 3.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, quad, sizeof quad);
  vb->Unlock();
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(d->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), D3D_OK);

  texture_alone(d, t);
  ASSERT_EQ(d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(d->SetIndices(ib), D3D_OK);
  ASSERT_EQ(d->SetVertexDeclaration(decl), D3D_OK);
  EXPECT_EQ(t->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(decl->Release(), 0u);

  d->BeginScene();
  ASSERT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  d->EndScene();
  EXPECT_EQ(p.d.pixels(), std::vector<uint32_t>(16, kGreen));
  // A getter hands out a reference of its own: the count the caller sees again.
  IDirect3DIndexBuffer9* got = nullptr;
  ASSERT_EQ(d->GetIndices(&got), D3D_OK);
  EXPECT_EQ(got, ib);
  EXPECT_EQ(got->Release(), 0u);
  // Unbound, they end.
  d->SetTexture(0, nullptr);
  d->SetStreamSource(0, nullptr, 0, 0);
  d->SetIndices(nullptr);
  d->SetVertexDeclaration(nullptr);
}

}  // namespace
