// Shaders through the device: creation through CreateVertexShader / CreatePixelShader and
// draws into a small back buffer with exact pixels.
#include <cstring>

#include "platform/d3d9/shader/tokens.h"
#include "tests/platform/d3d9/d3d9_test_util.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

using d3d9_test::ColorVertex;
using d3d9_test::TestDevice;

std::vector<DWORD> tokens_of(const char* text) {
  shader_asm::Result r = shader_asm::assemble(text);
  EXPECT_TRUE(r.ok) << r.error;
  return std::vector<DWORD>(r.tokens.begin(), r.tokens.end());
}

IDirect3DVertexShader9* vertex_shader(IDirect3DDevice9* d, const char* text) {
  std::vector<DWORD> t = tokens_of(text);
  IDirect3DVertexShader9* s = nullptr;
  EXPECT_EQ(d->CreateVertexShader(t.data(), &s), D3D_OK) << text;
  return s;
}
IDirect3DPixelShader9* pixel_shader(IDirect3DDevice9* d, const char* text) {
  std::vector<DWORD> t = tokens_of(text);
  IDirect3DPixelShader9* s = nullptr;
  EXPECT_EQ(d->CreatePixelShader(t.data(), &s), D3D_OK) << text;
  return s;
}

TEST(DeviceShaders, CreationCopiesValidStreamsAndRejectsOthers) {
  TestDevice d;
  // The stream is copied up to its end token: GetFunction returns exactly that.
  std::vector<DWORD> t = tokens_of("vs_1_1\ndcl_position v0\nmov oPos, v0\n");
  size_t size = t.size();
  t.push_back(0xDEADBEEF);
  IDirect3DVertexShader9* vs = nullptr;
  ASSERT_EQ(d->CreateVertexShader(t.data(), &vs), D3D_OK);
  std::fill(t.begin(), t.end(), 0u);  // the caller's buffer is reused
  UINT bytes = 0;
  ASSERT_EQ(vs->GetFunction(nullptr, &bytes), D3D_OK);
  EXPECT_EQ(bytes, size * 4);
  std::vector<DWORD> back(size);
  ASSERT_EQ(vs->GetFunction(back.data(), &bytes), D3D_OK);
  EXPECT_EQ(back, tokens_of("vs_1_1\ndcl_position v0\nmov oPos, v0\n"));
  vs->Release();

  struct Bad {
    bool pixel;
    std::vector<DWORD> tokens;
  };
  // The calls take no length: a stream is read at most 16 KiB far, so these malformed
  // streams sit in buffers of that size, as the pack loader's blobs do.
  std::vector<DWORD> no_end = tokens_of("ps_1_1\nmov r0, v0\n");
  no_end.pop_back();
  no_end.resize(4096, 0x0000FFFEu);  // empty comments up to the bound
  // A run of nops without an end token.
  std::vector<DWORD> endless(4096, platform::d3d9::shader::tokens::kNop);
  endless[0] = 0xFFFF0101;
  const Bad bad[] = {
      {false, tokens_of("vs_2_0\nmov oPos, c0\n")},
      {true, tokens_of("ps_3_0\nmov oC0, c0\n")},
      {true, tokens_of("vs_1_1\nmov oPos, c0\n")},
      {true, tokens_of("ps_1_1\nmov r0, c8\n")},
      {true, no_end},
      {true, endless},
  };
  for (const Bad& b : bad) {
    if (b.pixel) {
      IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
      EXPECT_EQ(d->CreatePixelShader(b.tokens.data(), &ps), D3DERR_INVALIDCALL);
      EXPECT_EQ(ps, nullptr);
    } else {
      IDirect3DVertexShader9* v = reinterpret_cast<IDirect3DVertexShader9*>(1);
      EXPECT_EQ(d->CreateVertexShader(b.tokens.data(), &v), D3DERR_INVALIDCALL);
      EXPECT_EQ(v, nullptr);
    }
  }
  EXPECT_EQ(d->CreatePixelShader(nullptr, nullptr), D3DERR_INVALIDCALL);
}

// Two triangles covering object-space (-1, -1) .. (1, 1) with u, v from 0 to 1.
void draw_square(IDirect3DDevice9* d, DWORD color) {
  const ColorVertex v[6] = {{-1, 1, 0.5f, color, 0, 0}, {1, 1, 0.5f, color, 1, 0},  {-1, -1, 0.5f, color, 0, 1},
                            {1, 1, 0.5f, color, 1, 0},  {1, -1, 0.5f, color, 1, 1}, {-1, -1, 0.5f, color, 0, 1}};
  ASSERT_EQ(d->SetFVF(d3d9_test::kColorFvf), D3D_OK);
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ColorVertex)), D3D_OK);
}

// Uploads a row-vector matrix transposed, as four registers, as the renderer does.
void set_matrix(IDirect3DDevice9* d, UINT reg, const float m[4][4]) {
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[r * 4 + c] = m[c][r];
  ASSERT_EQ(d->SetVertexShaderConstantF(reg, t, 4), D3D_OK);
}

const char kPassThrough[] =
    "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v2\n"
    "add oT1, v2, c4\n";
const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

struct Scene {
  TestDevice d;
  IDirect3DVertexShader9* vs = nullptr;
  Scene() {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    vs = vertex_shader(d.get(), kPassThrough);
    d->SetVertexShader(vs);
    set_matrix(d.get(), 0, kIdentity);
    const float minus_half[4] = {-0.5f, -0.5f, -0.5f, 0};
    d->SetVertexShaderConstantF(4, minus_half, 1);
  }
  std::vector<uint32_t> finish() {
    d->EndScene();
    return d.pixels();
  }
  ~Scene() {
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    if (vs) vs->Release();
  }
};

// The expected 16 x 16 image from a function of the pixel.
template <class F>
std::vector<uint32_t> image(F f) {
  std::vector<uint32_t> out(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) out[size_t(y * 16 + x)] = f(x, y);
  return out;
}

TEST(DeviceShaders, VertexShaderTransformsWithTransposedConstants) {
  Scene s;
  // Scale by a half and move right and down by a quarter of the screen: the square covers
  // columns 6..13 and rows 6..13 of the 16 x 16 target.
  const float m[4][4] = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0.25f, -0.25f, 0, 1}};
  set_matrix(s.d.get(), 0, m);
  draw_square(s.d.get(), 0xFF40C080);  // fixed-function pixels: the diffuse colour
  std::vector<uint32_t> got = s.finish();
  d3d9_test::expect_image(got, image([](int x, int y) {
                            return x >= 6 && x < 14 && y >= 6 && y < 14 ? 0xFF40C080u : 0xFF202020u;
                          }),
                          16, 16, "shader_transform");
}

IDirect3DTexture9* quadrant_texture(IDirect3DDevice9* d) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT r;
  EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
  const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<char*>(r.pBits) + y * r.Pitch, texels + y * 2, 8);
  t->UnlockRect(0);
  return t;
}

TEST(DeviceShaders, PixelShadersSampleKillAndSelect) {
  struct Case {
    const char* name;
    const char* ps;
    uint32_t (*expected)(int x, int y);
  };
  // Pixel x has u = x / 16 (pixel centres at integer positions), v likewise.
  auto quadrant = [](int x, int y) -> uint32_t {
    const uint32_t q[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return q[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)];
  };
  const Case cases[] = {
      {"ps11_tex", "ps_1_1\ntex t0\nmov r0, t0\n", +quadrant},
      {"ps11_tex_modulate", "ps_1_1\ntex t0\nmul r0, t0, v0\n",
       [](int x, int y) -> uint32_t {
         const uint32_t q[4] = {0xFF800000, 0xFF004000, 0xFF0000C0, 0xFF8040C0};
         return q[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)];
       }},
      {"ps14_texld", "ps_1_4\ntexld r0, t0\n", +quadrant},
      {"ps20_texld", "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n", +quadrant},
      // t1 = (u - 0.5, v - 0.5, -0.5): texkill of ps_1_x tests x, y and z, so all is killed;
      // ps_2_0 tests the mask given.
      {"ps11_texkill", "ps_1_1\ntexkill t1\nmov r0, v0\n", [](int, int) -> uint32_t { return 0xFF202020; }},
      {"ps20_texkill_xy", "ps_2_0\ndcl t1\ndcl v0\ntexkill t1.xy\nmov oC0, v0\n",
       [](int x, int y) -> uint32_t { return x >= 8 && y >= 8 ? 0xFF8040C0 : 0xFF202020; }},
      {"ps14_cmp", "ps_1_4\ndef c0, 1, 0, 0, 1\ndef c1, 0, 0, 1, 1\ntexcrd r1.rgb, t1\ncmp r0, r1.r, c0, c1\n",
       [](int x, int) -> uint32_t { return x >= 8 ? 0xFFFF0000 : 0xFF0000FF; }},
      {"ps14_cnd", "ps_1_4\ndef c0, 1, 0, 0, 1\ndef c1, 0, 0, 1, 1\ntexcrd r1.rgb, t0\ncnd r0, r1.g, c0, c1\n",
       [](int, int y) -> uint32_t { return y >= 9 ? 0xFFFF0000 : 0xFF0000FF; }},
      {"ps11_cnd", "ps_1_1\ndef c0, 1, 0, 0, 1\ndef c1, 0, 1, 0, 1\nmov r0.a, v0.b\ncnd r0, r0.a, c0, c1\n",
       [](int, int) -> uint32_t { return 0xFFFF0000; }},
  };
  for (const Case& c : cases) {
    Scene s;
    IDirect3DTexture9* tex = quadrant_texture(s.d.get());
    s.d->SetTexture(0, tex);
    IDirect3DPixelShader9* ps = pixel_shader(s.d.get(), c.ps);
    s.d->SetPixelShader(ps);
    draw_square(s.d.get(), 0xFF8040C0);
    std::vector<uint32_t> got = s.finish();
    d3d9_test::expect_image(got, image(c.expected), 16, 16, c.name);
    s.d->SetTexture(0, nullptr);
    s.d->SetPixelShader(nullptr);
    ps->Release();
    tex->Release();
  }
}

TEST(DeviceShaders, BumpMatrixComesFromTheStageStates) {
  Scene s;
  IDirect3DTexture9* tex = quadrant_texture(s.d.get());
  s.d->SetTexture(1, tex);
  // bem on r1 reads the bump matrix of stage 1: u + 1 * c0.r, v + 0 * c0.r with c0.r = 0.5;
  // wrapping then swaps the texture's columns.
  s.d->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, d3d9_test::float_bits(1.0f));
  s.d->SetTextureStageState(1, D3DTSS_BUMPENVMAT01, d3d9_test::float_bits(0.0f));
  IDirect3DPixelShader9* ps = pixel_shader(
      s.d.get(), "ps_1_4\ndef c0, 0.5, 0, 0, 0\ntexcrd r0.rgb, t0\nbem r1.rg, r0, c0\nphase\ntexld r1, r1\nmov r0, r1\n");
  s.d->SetPixelShader(ps);
  draw_square(s.d.get(), 0xFFFFFFFF);
  std::vector<uint32_t> got = s.finish();
  d3d9_test::expect_image(got, image([](int x, int y) -> uint32_t {
                            const uint32_t q[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
                            return q[(y >= 8 ? 2 : 0) + (x >= 8 ? 0 : 1)];
                          }),
                          16, 16, "shader_bem");
  s.d->SetPixelShader(nullptr);
  s.d->SetTexture(1, nullptr);
  ps->Release();
  tex->Release();
}

TEST(DeviceShaders, ConstantsPersistAcrossShadersAndDefOverridesWhileBound) {
  Scene s;
  const float green[4] = {0, 1, 0, 1};
  s.d->SetPixelShaderConstantF(2, green, 1);
  IDirect3DPixelShader9* with_def = pixel_shader(s.d.get(), "ps_1_1\ndef c2, 1, 0, 0, 1\nmov r0, c2\n");
  IDirect3DPixelShader9* plain = pixel_shader(s.d.get(), "ps_2_0\nmov oC0, c2\n");
  s.d->SetPixelShader(with_def);
  draw_square(s.d.get(), 0xFFFFFFFF);
  float read[4];
  s.d->GetPixelShaderConstantF(2, read, 1);
  EXPECT_EQ(read[0], 0.0f);  // def leaves the device register alone
  // Scale the second draw into the left half: the first stays on the right.
  const float left[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-0.5f, 0, 0, 1}};
  set_matrix(s.d.get(), 0, left);
  s.d->SetPixelShader(plain);
  draw_square(s.d.get(), 0xFFFFFFFF);
  std::vector<uint32_t> got = s.finish();
  d3d9_test::expect_image(got, image([](int x, int) -> uint32_t { return x < 8 ? 0xFF00FF00 : 0xFFFF0000; }), 16,
                          16, "shader_constants");
  s.d->SetPixelShader(nullptr);
  with_def->Release();
  plain->Release();
}

TEST(DeviceShaders, PixelShaderDepthOutputIsTested) {
  d3d9_test::DeviceOptions o;
  TestDevice d(o);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  IDirect3DVertexShader9* vs = vertex_shader(d.get(), kPassThrough);
  d->SetVertexShader(vs);
  set_matrix(d.get(), 0, kIdentity);
  // Depth 0.25 on the left half (u < 0.5), 0.75 on the right; then a plain square at 0.5.
  IDirect3DPixelShader9* depth = pixel_shader(
      d.get(), "ps_2_0\ndcl t0\ndef c0, 0.25, 0.75, 0.5, 1\ndef c1, 1, 0, 0, 1\nadd r0, t0, -c0.z\n"
               "cmp r1, r0.x, c0.y, c0.x\nmov oDepth, r1.x\nmov oC0, c1\n");
  d->SetPixelShader(depth);
  draw_square(d.get(), 0xFFFFFFFF);
  d->SetPixelShader(nullptr);
  draw_square(d.get(), 0xFF00FF00);  // z = 0.5: passes where the depth is 0.75
  d->EndScene();
  std::vector<uint32_t> got = d.pixels();
  d3d9_test::expect_image(got, image([](int x, int) -> uint32_t { return x < 8 ? 0xFFFF0000 : 0xFF00FF00; }), 16,
                          16, "shader_depth");
  d->SetVertexShader(nullptr);
  vs->Release();
  depth->Release();
}

TEST(DeviceShaders, DeclaredInputsMatchTheFvfByUsage) {
  TestDevice d;
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Registers in another order than the elements; the FVF has no normal, so v2 reads
  // (0, 0, 0, 1); the two-component texture coordinate reads (u, v, 0, 1).
  IDirect3DVertexShader9* vs = vertex_shader(d.get(),
                                             "vs_1_1\ndcl_color v0\ndcl_normal v2\ndcl_texcoord v5\n"
                                             "dcl_position v7\nmov oPos, v7\nmov r1, v2\nmul r0, v0, r1.w\nmov r1, v5\n"
                                             "add oD0, r0, r1.z\n");
  d->SetVertexShader(vs);
  draw_square(d.get(), 0xFF8040C0);
  d->EndScene();
  std::vector<uint32_t> got = d.pixels();
  d3d9_test::expect_image(got, image([](int, int) -> uint32_t { return 0xFF8040C0; }), 16, 16, "shader_inputs");
  d->SetVertexShader(nullptr);
  vs->Release();
}

TEST(DeviceShaders, Ps11TextureTimesDiffuseMatchesTheFixedFunctionPicture) {
  std::vector<uint32_t> pictures[2];
  for (int with_shader = 0; with_shader < 2; ++with_shader) {
    TestDevice d;
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    IDirect3DTexture9* tex = quadrant_texture(d.get());
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    IDirect3DPixelShader9* ps = nullptr;
    if (with_shader) {
      ps = pixel_shader(d.get(), "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\n");
      d->SetPixelShader(ps);
    }
    // Colours differ per corner so that the interpolated diffuse varies too.
    const d3d9_test::ScreenVertex v[4] = {{0, 0, 0.5f, 1, 0xFFC08040, 0, 0},
                                          {16, 0, 0.5f, 1, 0xFF4080C0, 1, 0},
                                          {0, 16, 0.5f, 1, 0xFF80C040, 0, 1},
                                          {16, 16, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    d->SetFVF(d3d9_test::kScreenFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
    d->EndScene();
    pictures[with_shader] = d.pixels();
    d->SetPixelShader(nullptr);
    d->SetTexture(0, nullptr);
    if (ps) ps->Release();
    tex->Release();
  }
  EXPECT_NE(pictures[0][0], pictures[0][255]);
  d3d9_test::expect_image(pictures[1], pictures[0], 16, 16, "ps11_versus_fixed_function");
}

}  // namespace
}  // namespace shader_test
