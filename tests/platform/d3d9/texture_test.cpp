// Textures: creation rules, locks, automatic mipmaps, sampling (addressing, filters, mip
// selection), render-target textures and read-back; vertex and index buffers.
#include <cmath>

#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

// Creates a managed texture and copies level0 into its top level in one memcpy. level0 must hold
// exactly w * h four-byte texels, because the copy length comes from the vector and not from the
// texture. Levels above 0 are left unwritten, and the caller releases the returned reference.
IDirect3DTexture9* make_texture(IDirect3DDevice9* d, UINT w, UINT h, UINT levels, DWORD usage,
                                const std::vector<uint32_t>& level0, D3DFORMAT format = D3DFMT_A8R8G8B8) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(w, h, levels, usage, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Tightly packed rows are what allow the single memcpy below: a 4-texel row must take 16 bytes.
  // With a wider pitch the rows after the first would land in the wrong place.
  EXPECT_EQ(lr.Pitch, INT(w * 4));
  std::memcpy(lr.pBits, level0.data(), level0.size() * 4);
  t->UnlockRect(0);
  return t;
}

// Sets each texel of one level to the same value. It returns void because ASSERT_EQ leaves the
// function with a plain return; make_texture has a result to hand back and so uses EXPECT_EQ.
void fill_level(IDirect3DTexture9* t, UINT level, uint32_t value) {
  D3DSURFACE_DESC desc;
  t->GetLevelDesc(level, &desc);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
  // Walks the level as a single run of texels without looking at Pitch, so it relies on rows
  // without padding. Level 2 of a 16 x 16 texture is 4 x 4, which gives 16 writes.
  for (UINT i = 0; i < desc.Width * desc.Height; ++i) static_cast<uint32_t*>(lr.pBits)[i] = value;
  t->UnlockRect(level);
}

// Makes the drawn pixel equal to the sampled texel: SELECTARG1 passes the texture argument
// through, so the vertex colour has no influence, and lighting, culling and depth cannot drop or
// change a pixel. Sampler states are not touched; filters and address modes are up to each test.
void texture_only(IDirect3DDevice9* d, IDirect3DBaseTexture9* t) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetTexture(0, t);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// A screen rectangle [x0, x1) x [y0, y1) with coordinates u0..u1, v0..v1 at the pixel edges.
void draw_rect(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  // Direct3D 9 puts pixel centres at whole coordinates, so the rectangle moves by half a pixel to
  // put its edges between pixels. For x0 = 0, x1 = 4 and u from 0 to 1, the quad spans -0.5 to 3.5
  // and pixel 0 samples u = 0.5 / 4 = 1/8, the centre of the first of four texels.
  ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0, v0},
                       {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, 0xFFFFFFFF, u1, v0},
                       {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0, v1},
                       {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, 0xFFFFFFFF, u1, v1}};
  d->SetFVF(kScreenFvf);
  d->BeginScene();
  // The vertices go top-left, top-right, bottom-left, bottom-right, so a strip of two triangles
  // fills the rectangle.
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
  d->EndScene();
}

}  // namespace

// Runs a table of creations, both accepted and refused. For the accepted ones it also checks how
// many levels the texture reports and the width of the last of them.
TEST(Texture, CreationRulesAndLevelCounts) {
  TestDevice d;
  struct Case {
    UINT w, h, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
    DWORD level_count;
  };
  // Zero levels asks for the full chain, halving and rounding down until both sides are 1: 16 x 8
  // gives widths 16, 8, 4, 2, 1, five levels, and 13 x 5 gives 13, 6, 3, 1, four levels. With
  // AUTOGENMIPMAP only the top level is reported, so the count is 1. The level count in the
  // refused rows is not read.
  const Case cases[] = {
      {16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 5},
      {13, 5, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 4},
      {16, 16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 1},
      {8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3D_OK, 1},
      {8, 8, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3D_OK, 1},
      {8, 8, 0, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
      {8, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
      {8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, D3DERR_INVALIDCALL, 0},
      {0, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
      {8193, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(d->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t, nullptr), c.expected) << c.w;
    // A refused creation leaves the pointer null, so there is no texture to query or release.
    if (!t) continue;
    EXPECT_EQ(t->GetLevelCount(), c.level_count) << c.w;
    D3DSURFACE_DESC desc;
    ASSERT_EQ(t->GetLevelDesc(c.level_count - 1, &desc), D3D_OK);
    // Each level halves the width, so 13 becomes 13 >> 3 = 1 at level 3. The lower bound of 1 is
    // for textures narrower than they are tall, whose width would otherwise shift down to 0.
    EXPECT_EQ(desc.Width, std::max(1u, c.w >> (c.level_count - 1)));
    t->Release();
  }
}

// Checks partial locks, refused double locks and unlocks, rectangles outside the level, and a
// render-target texture in the default pool, which cannot be locked.
TEST(Texture, LocksByPoolAndRectangle) {
  TestDevice d;
  IDirect3DTexture9* t = make_texture(d.get(), 4, 4, 1, 0, std::vector<uint32_t>(16, 0));
  D3DLOCKED_RECT lr;
  // Left, top, right, bottom, with right and bottom exclusive: a 2 x 2 block whose first texel is
  // (1, 2).
  RECT r{1, 2, 3, 4};
  ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
  // The pitch stays that of the whole 4-texel level, 16 bytes, although the locked rectangle is
  // only two texels wide. Stepping to the next row of a partial lock must use it.
  EXPECT_EQ(lr.Pitch, 16);
  static_cast<uint32_t*>(lr.pBits)[0] = 0x12345678;                // texel (1, 2)
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  t->UnlockRect(0);
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // Seen from the start of the level, texel (1, 2) is at index 2 * 4 + 1 = 9, which proves that
  // the partial lock pointed into the level at the right offset.
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[2 * 4 + 1], 0x12345678u);
  t->UnlockRect(0);
  // The lock was already given back on the line before, so a second unlock has nothing to end and
  // must fail.
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  // The right edge, 5, is one past the width of 4, so the whole lock is refused and not cut down
  // to fit.
  RECT outside{0, 0, 5, 1};
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  t->Release();

  IDirect3DTexture9* rt = nullptr;
  d->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr);
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  rt->Release();
}

TEST(Texture, PointSamplingCopiesTexelsAndX8ReadsOpaque) {
  // The back buffer needs an alpha channel here, since the texels differ in alpha and the
  // comparison covers all 32 bits.
  TestDevice d(DeviceOptions{4, 4, D3DFMT_A8R8G8B8});
  std::vector<uint32_t> texels(16);
  // Gives each texel its own colour and alpha, so a swapped or shifted texel shows. Texel 2 is
  // 0x20000000 + 0x306090 = 0x20306090. The largest sum, for texel 15, still fits in 32 bits.
  for (int i = 0; i < 16; ++i) texels[i] = 0x10000000u * uint32_t(i) + 0x00102030u * uint32_t(i + 1);
  IDirect3DTexture9* t = make_texture(d.get(), 4, 4, 1, 0, texels);
  texture_only(d.get(), t);
  // Four texels over four pixels put each pixel centre on a texel centre. No filter is set, so the
  // default point sampling has to return the texels unchanged.
  draw_rect(d.get(), 0, 0, 4, 4, 0, 0, 1, 1);
  expect_image(d.pixels(), texels, 4, 4, "point_copy");
  t->Release();

  IDirect3DTexture9* x8 = make_texture(d.get(), 4, 4, 1, 0, texels, D3DFMT_X8R8G8B8);
  texture_only(d.get(), x8);
  draw_rect(d.get(), 0, 0, 4, 4, 0, 0, 1, 1);
  std::vector<uint32_t> opaque = texels;
  // The target still stores alpha, so the 0xFF must come from reading the X8 texture as opaque,
  // whatever its top byte holds.
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  expect_image(d.pixels(), opaque, 4, 4, "x8_opaque");
  x8->Release();
}

TEST(Texture, AddressModesByTable) {
  // A 4 x 1 texture of texels 0..3 drawn over 12 pixels with u from -1 to 2.
  const uint32_t tex[4] = {0xFF000000, 0xFF111111, 0xFF222222, 0xFF333333};
  const uint32_t border = 0xFFAA5500;
  struct Case {
    DWORD mode;
    int texel[12];  // -1: border colour
  };
  // Pixel i samples u = -1 + (i + 0.5) / 4. Pixel 0 is at -0.875: WRAP turns it into 0.125, texel
  // 0; MIRROR into 0.875, texel 3; CLAMP takes the edge, texel 0. MIRRORONCE reflects only around
  // zero, so pixel 0 reads texel 3 while pixels 8 to 11, beyond 1, stay on texel 3.
  const Case cases[] = {
      {D3DTADDRESS_WRAP, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
      {D3DTADDRESS_MIRROR, {3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0}},
      {D3DTADDRESS_CLAMP, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
      {D3DTADDRESS_BORDER, {-1, -1, -1, -1, 0, 1, 2, 3, -1, -1, -1, -1}},
      {D3DTADDRESS_MIRRORONCE, {3, 2, 1, 0, 0, 1, 2, 3, 3, 3, 3, 3}},
  };
  for (const Case& c : cases) {
    // A new device for each mode keeps the sampler states of one row from reaching the next.
    TestDevice d(DeviceOptions{12, 1});
    IDirect3DTexture9* t = make_texture(d.get(), 4, 1, 1, 0, std::vector<uint32_t>(tex, tex + 4));
    texture_only(d.get(), t);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_BORDERCOLOR, border);
    // u covers three widths of the texture in 12 pixels, four pixels for each repeat, so every
    // texel of a repeat is hit once.
    draw_rect(d.get(), 0, 0, 12, 1, -1, 0, 2, 1);
    std::vector<uint32_t> expected(12);
    for (int i = 0; i < 12; ++i) expected[i] = c.texel[i] < 0 ? border : tex[c.texel[i]];
    expect_image(d.pixels(), expected, 12, 1, "address_" + std::to_string(c.mode));
    t->Release();
  }
}

// Two texels stretched over four pixels, so the pixels in the middle fall between texel centres.
// White at weight 0.25 gives 63.75, rounded to 0x40, and at 0.75 gives 191.25, rounded to 0xBF.
TEST(Texture, BilinearWeightsBetweenTexelCentres) {
  TestDevice d(DeviceOptions{4, 1});
  // Texels black and white; pixel centres at u = 1/8, 3/8, 5/8, 7/8 with clamping.
  IDirect3DTexture9* t = make_texture(d.get(), 2, 1, 1, 0, {0xFF000000, 0xFFFFFFFF});
  texture_only(d.get(), t);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  // Without clamping, the end pixels would blend with the texel at the opposite side: the default
  // mode wraps, and pixel 0 lies a quarter texel before the first centre.
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  draw_rect(d.get(), 0, 0, 4, 1, 0, 0, 1, 1);
  // u * 2 - 0.5 = -0.25, 0.25, 0.75, 1.25: weights of white 0, 0.25, 0.75, 1 (clamped ends).
  expect_image(d.pixels(), {0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}, 4, 1, "bilinear");
  // Anisotropic behaves as linear.
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
  draw_rect(d.get(), 0, 0, 4, 1, 0, 0, 1, 1);
  expect_image(d.pixels(), {0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}, 4, 1, "anisotropic");
  t->Release();
}

// Each level has a colour of its own, so the colour of a pixel tells which level was read, or
// which two were blended.
TEST(Texture, MipSelectionBiasAndMaxLevel) {
  // 16 x 16 texture with one colour per level, drawn onto 4 x 4 pixels: four texels per pixel, level 2.
  const uint32_t colours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080};
  struct Case {
    DWORD mip;
    float bias;
    DWORD max_level;
    uint32_t expected;
  };
  // Four texels per pixel give level log2(4) = 2, and the bias is added to that: 1 leads to level
  // 3, -1 to level 1, and 8 to 10, which is limited to the last level, 4. MAXMIPLEVEL names the
  // most detailed level that may be used, so 3 lifts the choice from 2 to 3. Without a mip filter
  // level 0 is read.
  const Case cases[] = {
      {D3DTEXF_NONE, 0, 0, colours[0]},      {D3DTEXF_POINT, 0, 0, colours[2]}, {D3DTEXF_POINT, 1.0f, 0, colours[3]},
      {D3DTEXF_POINT, -1.0f, 0, colours[1]}, {D3DTEXF_POINT, 0, 3, colours[3]}, {D3DTEXF_POINT, 8.0f, 0, colours[4]},
      {D3DTEXF_LINEAR, 0, 0, colours[2]},     // exactly on level 2
      {D3DTEXF_LINEAR, 0.5f, 0, 0xFF8080FF},  // half way between blue and white
  };
  for (const Case& c : cases) {
    TestDevice d(DeviceOptions{4, 4});
    IDirect3DTexture9* t = nullptr;
    // Zero levels makes the chain 16, 8, 4, 2, 1, one level for each of the five colours filled in
    // below.
    ASSERT_EQ(d->CreateTexture(16, 16, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    for (UINT l = 0; l < 5; ++l) fill_level(t, l, colours[l]);
    texture_only(d.get(), t);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip);
    // The state takes a DWORD, so the float is handed over as its bit pattern; converting the
    // value to an integer would turn a bias of 0.5 into 0.
    d->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, float_bits(c.bias));
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, c.max_level);
    draw_rect(d.get(), 0, 0, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(d.pixels()[5], c.expected) << "mip " << c.mip << " bias " << c.bias << " max " << c.max_level << std::hex
                                         << " got " << d.pixels()[5];
    t->Release();
  }
}

// Generated levels cannot be locked, so the test looks at level 1 by drawing the 2 x 2 texture
// onto a single pixel. That is two texels per pixel, and log2(2) = 1 selects the generated level.
TEST(Texture, AutomaticMipmapsFollowLevelZeroWrittenAfterCreation) {
  TestDevice d(DeviceOptions{1, 1, D3DFMT_A8R8G8B8});
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(d->CreateTexture(2, 2, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  t->SetAutoGenFilterType(D3DTEXF_LINEAR);
  t->GenerateMipSubLevels();  // on the all-zero level, before any content
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // only level 0 is exposed
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  uint32_t* p = static_cast<uint32_t*>(lr.pBits);
  // The sums per channel are chosen to need rounding: alpha is 2 * 255 / 4 = 127.5, giving 0x80,
  // and each colour is 255 / 4 = 63.75, giving 0x40.
  p[0] = 0xFF000000, p[1] = 0xFFFF0000, p[2] = 0x0000FF00, p[3] = 0x000000FF;
  t->UnlockRect(0);
  texture_only(d.get(), t);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  // One pixel for the whole texture: level 1, the 2 x 2 average rounded to nearest.
  draw_rect(d.get(), 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[0], 0x80404040u) << std::hex << d.pixels()[0];
  // New content of level 0 shows in level 1 at the next draw.
  fill_level(t, 0, 0xFF20A0E0);
  draw_rect(d.get(), 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[0], 0xFF20A0E0u);
  // POINT generation takes the top-left texel.
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  p = static_cast<uint32_t*>(lr.pBits);
  // Only the top-left texel changes. The other three keep 0xFF20A0E0, so an average could not give
  // the expected 0xFF112233.
  p[0] = 0xFF112233;
  t->UnlockRect(0);
  // The filter changes after the unlock, so the draw below passes only if level 1 is built with
  // the filter now set and not with the one in force when the texels were written.
  t->SetAutoGenFilterType(D3DTEXF_POINT);
  draw_rect(d.get(), 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[0], 0xFF112233u);
  t->Release();
}

// Renders into a texture, copies it to system memory, then samples it on the back buffer, both
// reduced to one pixel and at full size.
TEST(RenderTargetTexture, RenderedContentIsSampledWithMipsAndReadBack) {
  TestDevice d(DeviceOptions{8, 8});
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(d->CreateTexture(8, 8, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                             &rt, nullptr),
            D3D_OK);
  IDirect3DSurface9 *level = nullptr, *bb = nullptr;
  rt->GetSurfaceLevel(0, &level);
  // Keeps a reference to the back buffer so that it can be made the target again before the
  // texture is sampled.
  d->GetRenderTarget(0, &bb);
  ASSERT_EQ(d->SetRenderTarget(0, level), D3D_OK);
  // The automatic depth surface has the same size here; clear and draw into the texture.
  ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  // Covers rows 0 to 3, so the upper half becomes red and the lower half keeps the green of the
  // first clear.
  D3DRECT half{0, 0, 8, 4};
  ASSERT_EQ(d->Clear(1, &half, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);

  // Read-back into a one-level system-memory texture of the same size and format.
  IDirect3DTexture9* sys = nullptr;
  ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  IDirect3DSurface9* sys_level = nullptr;
  sys->GetSurfaceLevel(0, &sys_level);
  ASSERT_EQ(d->GetRenderTargetData(level, sys_level), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(sys->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 0xFFFF0000u);
  // Index 63 is 7 * 8 + 7, the bottom-right texel, in the green half. Checking both ends shows
  // that the rows were copied in order.
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[63], 0xFF00FF00u);
  sys->UnlockRect(0);
  // Read-back needs the same size, and fails for a multisampled source.
  IDirect3DTexture9* small = nullptr;
  d->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr);
  IDirect3DSurface9* small_level = nullptr;
  small->GetSurfaceLevel(0, &small_level);
  EXPECT_EQ(d->GetRenderTargetData(level, small_level), D3DERR_INVALIDCALL);

  // Sample the rendered texture on the back buffer at 1 x 1: level 3, the average of red and green.
  d->SetRenderTarget(0, bb);
  texture_only(d.get(), rt);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  // Eight texels per pixel give log2(8) = 3, the 1 x 1 level. Half red and half green is 127.5 in
  // each channel, rounded to 0x80.
  draw_rect(d.get(), 0, 0, 1, 1, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[0], 0xFF808000u) << std::hex << d.pixels()[0];
  // At one texel per pixel level 0 is read, so the two halves come back unmixed.
  draw_rect(d.get(), 0, 0, 8, 8, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[0], 0xFFFF0000u);
  EXPECT_EQ(d.pixels()[63], 0xFF00FF00u);
  // Unbinding first lets the device drop its reference, so the releases below give up the last
  // ones to the texture.
  d->SetTexture(0, nullptr);
  small_level->Release();
  small->Release();
  sys_level->Release();
  sys->Release();
  level->Release();
  bb->Release();
  rt->Release();
}

TEST(RenderTargetTexture, MultisampledBackBufferCannotBeReadBack) {
  // Size and format match the system-memory texture below, so multisampling is the only reason
  // left for the read-back to fail.
  DeviceOptions o{4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 2};
  TestDevice d(o);
  IDirect3DSurface9* bb = nullptr;
  d->GetRenderTarget(0, &bb);
  IDirect3DTexture9* sys = nullptr;
  d->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
  IDirect3DSurface9* level = nullptr;
  sys->GetSurfaceLevel(0, &level);
  EXPECT_EQ(d->GetRenderTargetData(bb, level), D3DERR_INVALIDCALL);
  level->Release();
  sys->Release();
  bb->Release();
}

// Covers the contents of a new vertex buffer, what survives between locks, and the limits on lock
// ranges and creation arguments.
TEST(Buffers, ZeroFilledKeptAcrossLocksAndSizeZeroMeansTheRest) {
  TestDevice d;
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_NORMAL, D3DPOOL_MANAGED, &vb, nullptr), 0);
  uint8_t* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&p), 0), D3D_OK);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
  p[10] = 7;
  vb->Unlock();
  // Starts at byte 8 with size 0, meaning up to the end, so p[2] is byte 10 of the buffer, the one
  // written above.
  ASSERT_EQ(vb->Lock(8, 0, reinterpret_cast<void**>(&p), 0), D3D_OK);
  EXPECT_EQ(p[2], 7);  // a write-only buffer reads back what was written
  vb->Unlock();
  // 60 + 8 = 68 goes past the 64 bytes. The refused lock must not count as a lock, which is why
  // the Unlock after it fails too.
  EXPECT_EQ(vb->Lock(60, 8, reinterpret_cast<void**>(&p), 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  vb->Release();
  // A position FVF needs room for one vertex.
  EXPECT_EQ(d->CreateVertexBuffer(8, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb, nullptr),
            D3DERR_INVALIDCALL);
  IDirect3DIndexBuffer9* ib = nullptr;
  // Index buffers accept only the 16-bit and 32-bit index formats, so a colour format is refused
  // although its elements are four bytes wide.
  EXPECT_EQ(d->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
}

// Draws the same full-screen quad with each index width, fetching positions and colours through a
// vertex declaration instead of an FVF.
TEST(Buffers, IndexedDrawsWith16And32BitIndicesAndADeclarationOfStreams) {
  for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
    TestDevice d(DeviceOptions{4, 4});
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Positions and colours in two streams, each at offset 0 of its own buffer.
    const float positions[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    const DWORD colours[4] = {0xFF336699, 0xFF336699, 0xFF336699, 0xFF336699};
    IDirect3DVertexBuffer9 *pos = nullptr, *col = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(sizeof positions, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &pos, nullptr), D3D_OK);
    ASSERT_EQ(d->CreateVertexBuffer(sizeof colours, 0, D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &col, nullptr), D3D_OK);
    void* p;
    pos->Lock(0, 0, &p, 0), std::memcpy(p, positions, sizeof positions), pos->Unlock();
    col->Lock(0, 0, &p, 0), std::memcpy(p, colours, sizeof colours), col->Unlock();
    // Each element names its stream first and its byte offset second. Both offsets are 0, as each
    // stream holds a single attribute; the strides set below are 12 bytes for three floats and 4
    // for a packed colour.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), D3D_OK);
    d->SetVertexDeclaration(decl);
    d->SetStreamSource(0, pos, 0, 12);
    d->SetStreamSource(1, col, 0, 4);
    // Two triangles that share the edge from vertex 1 to vertex 2. There are six indices in all,
    // so the second draw below, starting at index 3 and needing six, would read up to index 8 and
    // must be refused.
    const uint32_t idx[6] = {0, 1, 2, 2, 1, 3};
    IDirect3DIndexBuffer9* ib = nullptr;
    // The index size decides both the buffer length, 12 or 24 bytes, and how the values are stored
    // in the loop below. Writing with the wrong width would give the draw other vertices.
    UINT size = format == D3DFMT_INDEX16 ? 2 : 4;
    ASSERT_EQ(d->CreateIndexBuffer(6 * size, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ib->Lock(0, 0, &p, 0);
    for (int i = 0; i < 6; ++i) {
      if (size == 2)
        static_cast<uint16_t*>(p)[i] = uint16_t(idx[i]);
      else
        static_cast<uint32_t*>(p)[i] = idx[i];
    }
    ib->Unlock();
    d->SetIndices(ib);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    ASSERT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Reading past the index buffer fails.
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
    d->EndScene();
    // All vertices have the same colour and the target was cleared to black, so a pixel that
    // either triangle missed would show.
    expect_image(d.pixels(), std::vector<uint32_t>(16, 0xFF336699), 4, 4, "indexed");
    // The device holds references to what is bound. After unbinding, each Release must return 0,
    // which shows that the draw left no counted reference behind.
    d->SetIndices(nullptr);
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetStreamSource(1, nullptr, 0, 0);
    d->SetVertexDeclaration(nullptr);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(pos->Release(), 0u);
    EXPECT_EQ(col->Release(), 0u);
    EXPECT_EQ(decl->Release(), 0u);
  }
}

// Drawing from user memory must leave stream 0 empty and give up the device's reference to the
// buffer that was bound there.
TEST(Buffers, DrawPrimitiveUPUnsetsStreamZero) {
  TestDevice d;
  IDirect3DVertexBuffer9* vb = nullptr;
  d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr);
  d->SetStreamSource(0, vb, 0, 16);
  // All three vertices are zero, so the triangle covers nothing; the draw is made only for its
  // effect on stream 0.
  ColorVertex tri[3] = {};
  d->SetFVF(kColorFvf);
  d->BeginScene();
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)), D3D_OK);
  d->EndScene();
  // Starts out non-null, so finding null afterwards proves that GetStreamSource wrote it.
  IDirect3DVertexBuffer9* bound = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
  UINT offset, stride;
  d->GetStreamSource(0, &bound, &offset, &stride);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(vb->Release(), 0u);
}

TEST(States, DefaultsAndPersistence) {
  TestDevice d;
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const Case defaults[] = {{D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_CULLMODE, D3DCULL_CCW},
                           {D3DRS_LIGHTING, TRUE},           {D3DRS_SRCBLEND, D3DBLEND_ONE},
                           {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                           {D3DRS_COLORWRITEENABLE, 0xF},    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
                           {D3DRS_FOGEND, float_bits(1.0f)}, {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
                           {D3DRS_STENCILMASK, 0xFFFFFFFF},  {D3DRS_POINTSIZE_MAX, float_bits(64.0f)},
                           {D3DRS_BLENDOP, D3DBLENDOP_ADD},  {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS}};
  for (const Case& c : defaults) {
    // None of the expected defaults has this value, so a getter that succeeds without writing is
    // caught.
    DWORD v = 0xDEADBEEF;
    ASSERT_EQ(d->GetRenderState(c.state, &v), D3D_OK);
    EXPECT_EQ(v, c.value) << c.state;
  }
  DWORD v;
  d->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
  d->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
  // By default stage n uses coordinate set n, so stage 3 reports 3. Stage 0 would report 0 and
  // could not be told from a constant default.
  d->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 3u);
  // Vertex texture samplers have numbers of their own, starting at D3DVERTEXTEXTURESAMPLER0, apart
  // from pixel samplers 0 to 15. Texture number 261, refused below, is the first after the four
  // vertex samplers.
  d->GetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  d->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &v);
  EXPECT_EQ(v, 1u);
  // Invalid numbers fail and change nothing; states persist across scenes and presents.
  EXPECT_EQ(d->SetRenderState(D3DRENDERSTATETYPE(256), 1), D3DERR_INVALIDCALL);
  // Stage 8 and sampler 16 are the first numbers beyond the valid ranges 0 to 7 and 0 to 15.
  EXPECT_EQ(d->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->SetSamplerState(16, D3DSAMP_ADDRESSU, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->SetTexture(261, nullptr), D3DERR_INVALIDCALL);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATETYPE(250), 77);  // undocumented: stored
  d->BeginScene(), d->EndScene(), d->Present(nullptr, nullptr, nullptr, nullptr);
  d->GetRenderState(D3DRS_ZWRITEENABLE, &v);
  EXPECT_EQ(v, 0u);
  d->GetRenderState(D3DRENDERSTATETYPE(250), &v);
  EXPECT_EQ(v, 77u);
  // Shader constants: a write beyond the registers fails whole.
  float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(d->SetVertexShaderConstantF(255, c, 2), D3DERR_INVALIDCALL);
  // There are 224 pixel constant registers, so two starting at 222 just fit and two starting at
  // 223 do not. back[7] is the last component of register 223, the end of the range.
  EXPECT_EQ(d->SetPixelShaderConstantF(222, c, 2), D3D_OK);
  float back[8] = {};
  d->GetPixelShaderConstantF(222, back, 2);
  EXPECT_EQ(back[7], 8.0f);
  EXPECT_EQ(d->SetPixelShaderConstantF(223, c, 2), D3DERR_INVALIDCALL);
}

// Draws one texel three times on the same device: with no conversion, with decoding on read, and
// with decoding and encoding together. The states add up, so the order of the steps matters.
TEST(Texture, SrgbDecodeOnReadAndEncodeOnWrite) {
  TestDevice d(DeviceOptions{4, 4});
  IDirect3DTexture9* t = make_texture(d.get(), 1, 1, 1, 0, {0xFFBC8000});
  texture_only(d.get(), t);
  draw_rect(d.get(), 0, 0, 4, 4, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[5], 0xFFBC8000u);
  // Decoding 0xBC gives about 0.5 (0x80); 0x80 decodes to about 0.216 (0x37).
  d->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, TRUE);
  draw_rect(d.get(), 0, 0, 4, 4, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[5], 0xFF803700u) << std::hex << d.pixels()[5];
  // Encoding on write turns it back.
  d->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
  draw_rect(d.get(), 0, 0, 4, 4, 0, 0, 1, 1);
  EXPECT_EQ(d.pixels()[5], 0xFFBC8000u) << std::hex << d.pixels()[5];
  t->Release();
}

TEST(Texture, CylindricalWrappingTakesTheShortWayRound) {
  // u runs from 0.9 to 1.1 across the rectangle; wrapped, 0.9 to 0.1 takes the same short path.
  for (bool wrap : {false, true}) {
    TestDevice d(DeviceOptions{8, 1});
    std::vector<uint32_t> texels(8);
    for (int i = 0; i < 8; ++i) texels[i] = 0xFF000000u | uint32_t(i * 0x20);
    IDirect3DTexture9* t = make_texture(d.get(), 8, 1, 1, 0, texels);
    texture_only(d.get(), t);
    if (wrap) d->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
    // Going from 0.9 to 0.1 is a change of -0.8. Wrapping takes the shorter way, as if the end
    // were 1.1. Without it u would fall across the texture, and pixel 1 would sample 0.75, texel
    // 6, instead of texel 7.
    draw_rect(d.get(), 0, 0, 8, 1, 0.9f, 0, wrap ? 0.1f : 1.1f, 1);
    std::vector<uint32_t> px = d.pixels();
    // Pixel 1 at u 0.925 reads texel 7; pixel 6 at u 1.05 (0.05) reads texel 0.
    EXPECT_EQ(px[1], texels[7]) << wrap;
    EXPECT_EQ(px[6], texels[0]) << wrap;
    t->Release();
  }
}

// Reference counts must behave as if draws ran at once, while the objects that queued work needs
// live on until it has run.
TEST(RenderTargetTexture, ObjectsReleasedWhileTheirDrawsAreQueuedStayValid) {
  TestDevice d(DeviceOptions{8, 8});
  IDirect3DSurface9* bb = nullptr;
  d->GetRenderTarget(0, &bb);
  // A texture sampled by a queued draw and released at once.
  IDirect3DTexture9* t = make_texture(d.get(), 1, 1, 1, 0, {0xFF123456});
  texture_only(d.get(), t);
  d->SetTexture(0, nullptr);
  d->SetTexture(0, t);
  draw_rect(d.get(), 0, 0, 8, 8, 0, 0, 1, 1);
  // Removes the device's binding, so that the Release below can reach 0 while the draw may still
  // be waiting.
  d->SetTexture(0, nullptr);
  EXPECT_EQ(t->Release(), 0u);  // the queued draw holds it without showing in the count
  EXPECT_EQ(d.pixels()[0], 0xFF123456u);
  // A render target released by the caller while its clear is queued.
  IDirect3DTexture9* rt = nullptr;
  d->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr);
  IDirect3DSurface9* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  d->SetRenderTarget(0, level);
  level->Release();
  // With both of the caller's references gone, only the binding as render target keeps the texture
  // alive for the clear.
  rt->Release();
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  d->SetRenderTarget(0, bb);  // drops the last reference to the texture
  // The green clear went to the texture, so the back buffer must still show the colour of the
  // earlier draw.
  EXPECT_EQ(d.pixels()[0], 0xFF123456u);
  bb->Release();
}

TEST(Buffers, TheProgramsVertexFormatsDraw) {
  // 0x140352: position, normal, diffuse, three sets (sets 1 and 2 of three components), stride 60.
  EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) |
                  D3DFVF_TEXCOORDSIZE3(2)),
            0x140352u);
  // The fields follow the order in which an FVF lays out a vertex: 12 bytes of position, 12 of
  // normal, 4 of colour, then 8 + 12 + 12 of texture coordinates, 60 in all. Another order or
  // padding would make the draw read the wrong bytes.
  struct Vertex {
    float x, y, z, nx, ny, nz;
    DWORD color;
    float u0, v0, t1[3], t2[3];
  };
  static_assert(sizeof(Vertex) == 60);
  TestDevice d(DeviceOptions{4, 4});
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  Vertex strip[4] = {{-1, 1, 0.5f, 0, 0, 1, 0xFFCC2211, 0, 0, {}, {}},
                     {1, 1, 0.5f, 0, 0, 1, 0xFFCC2211, 1, 0, {}, {}},
                     {-1, -1, 0.5f, 0, 0, 1, 0xFFCC2211, 0, 1, {}, {}},
                     {1, -1, 0.5f, 0, 0, 1, 0xFFCC2211, 1, 1, {}, {}}};
  ASSERT_EQ(d->SetFVF(0x140352), D3D_OK);
  d->BeginScene();
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
  d->EndScene();
  EXPECT_EQ(d.pixels(), std::vector<uint32_t>(16, 0xFFCC2211));

  // 0x42 from a vertex buffer with DrawPrimitive: id colours reach an X8 target exactly.
  struct Id {
    // 0x42 is D3DFVF_XYZ | D3DFVF_DIFFUSE, so a vertex is 12 + 4 = 16 bytes.
    float x, y, z;
    DWORD color;
  };
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(6 * sizeof(Id), D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_MANAGED, &vb, nullptr), 0);
  Id* p = nullptr;
  vb->Lock(0, 0, reinterpret_cast<void**>(&p), 0);
  // The two triangles split the target along the diagonal from top right to bottom left, so pixel
  // 0 carries the first id and pixel 15 the second.
  const Id ids[6] = {{-1, 1, 0.5f, 0xFF000001}, {1, 1, 0.5f, 0xFF000001},  {-1, -1, 0.5f, 0xFF000001},
                     {1, 1, 0.5f, 0xFF00ABCD},  {1, -1, 0.5f, 0xFF00ABCD}, {-1, -1, 0.5f, 0xFF00ABCD}};
  std::memcpy(p, ids, sizeof ids);
  vb->Unlock();
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetFVF(0x42);
  d->SetStreamSource(0, vb, 0, sizeof(Id));
  d->BeginScene();
  ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  d->EndScene();
  std::vector<uint32_t> px = d.pixels();
  EXPECT_EQ(px[0], 0xFF000001u);
  EXPECT_EQ(px[15], 0xFF00ABCDu);
  // An id only has meaning when exact. A colour blended across the shared edge or off by one in a
  // channel would name something else, so every pixel must hold one of the two values.
  for (uint32_t c : px) EXPECT_TRUE(c == 0xFF000001u || c == 0xFF00ABCDu) << std::hex << c;
  d->SetStreamSource(0, nullptr, 0, 0);
  EXPECT_EQ(vb->Release(), 0u);
}
