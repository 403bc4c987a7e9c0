// State changes between the draws of one batch: every kind of state set between two draws
// reaches the second draw and only that one. Each case draws A, changes one state, draws
// B, and must give the image of the same draws with the batch flushed between them and of
// a device that rebuilds its whole draw state at every draw, for any number of threads.
#include <platform/testing.h>

#include <functional>

#include "d3d9_test_util.h"

using namespace d3d9_test;

namespace {

// Width and height of both the back buffer and the target texture. render() stacks the two, so the
// images compared are 16 wide and 32 high.
constexpr UINT kSize = 16;

// Position, diffuse, specular, one coordinate pair: the member order has to follow the fixed order
// of kClipFvf, since the draw passes only this struct's size as the stride. World, view and
// projection are identity by default, so x, y and z act directly as clip coordinates with w = 1.
struct ClipVertex {
  float x, y, z;
  DWORD diffuse, specular;
  float u, v;
};
constexpr DWORD kClipFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// The pretransformed counterpart of ClipVertex. It skips the transform, lighting and vertex shader
// stage, so a change to those states cannot show with it.
struct ScreenVertex2 {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};
constexpr DWORD kScreenFvf2 = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// The objects a case may bind, made once per device.
struct Objects {
  IDirect3DTexture9* checker = nullptr;  // 4 x 4 texels of four colours
  IDirect3DTexture9* stripes = nullptr;
  IDirect3DTexture9* target = nullptr;  // a render-target texture of the back buffer's size
  IDirect3DPixelShader9* pixel_shader = nullptr;
  IDirect3DVertexShader9* vertex_shader = nullptr;
  IDirect3DSurface9* depth = nullptr;  // the automatic depth surface
  // Each non-null pointer owns one reference, the depth surface included, because
  // GetDepthStencilSurface adds one. A failed creation only records a test failure and leaves its
  // pointer null, hence the check.
  void release() {
    for (IUnknown* o : std::initializer_list<IUnknown*>{checker, stripes, target, pixel_shader, vertex_shader, depth})
      if (o) o->Release();
  }
};

// Fills a single-level 4 x 4 texture by calling texel for each position. The caller owns the
// returned reference.
IDirect3DTexture9* make_texture(IDirect3DDevice9* d, uint32_t (*texel)(int x, int y)) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) static_cast<uint32_t*>(lr.pBits)[y * 4 + x] = texel(x, y);
  t->UnlockRect(0);
  return t;
}

// ps_1_1: mov r0, c0
const DWORD kPixelShader[] = {0xFFFF0101, 0x00000001, 0x800F0000, 0xA0E40000, 0x0000FFFF};
// vs_1_1: dcl_position v0; dcl_texcoord v1; mov oPos, v0; mov oD0, c0; mov oT0, v1
const DWORD kVertexShader[] = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x0000001F, 0x80000005,
                               0x900F0001, 0x00000001, 0xC00F0000, 0x90E40000, 0x00000001, 0xD00F0000,
                               0xA0E40000, 0x00000001, 0xE00F0000, 0x90E40001, 0x0000FFFF};

Objects make_objects(IDirect3DDevice9* d) {
  Objects o;
  // The colour index follows the diagonals: row 0 takes colours 0, 1, 2, 3 and row 1 takes 1, 2,
  // 3, 0. The alphas 0xFF, 0x80 and 0x40 give the alpha cases something to tell apart.
  o.checker = make_texture(d, [](int x, int y) -> uint32_t {
    static const uint32_t kColours[4] = {0xFFFF4020, 0x8020FF40, 0xFF4020FF, 0x40FFFF20};
    return kColours[(x + y) & 3];
  });
  o.stripes = make_texture(d, [](int x, int) -> uint32_t { return x & 1 ? 0xFFFFFFFF : 0xFF102030; });
  EXPECT_EQ(d->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &o.target,
                             nullptr),
            D3D_OK);
  EXPECT_EQ(d->CreatePixelShader(kPixelShader, &o.pixel_shader), D3D_OK);
  EXPECT_EQ(d->CreateVertexShader(kVertexShader, &o.vertex_shader), D3D_OK);
  EXPECT_EQ(d->GetDepthStencilSurface(&o.depth), D3D_OK);
  return o;
}

// Scale and offset for Direct3D's row vectors, so the offset sits in the fourth row. With
// matrix(0.5f, 1, 0, 0.25f) the point (1, 1) becomes (0.5, 1.25); z and w pass through.
D3DMATRIX matrix(float sx, float sy, float tx, float ty) {
  D3DMATRIX m{};
  m._11 = sx;
  m._22 = sy;
  m._33 = 1;
  m._44 = 1;
  m._41 = tx;
  m._42 = ty;
  return m;
}

// Writes constant register 0 of the chosen shader kind, the only constant that kPixelShader and
// kVertexShader read.
void set_vector(IDirect3DDevice9* d, bool pixel, float r, float g, float b, float a) {
  const float c[4] = {r, g, b, a};
  if (pixel)
    d->SetPixelShaderConstantF(0, c, 1);
  else
    d->SetVertexShaderConstantF(0, c, 1);
}

using Step = std::function<void(IDirect3DDevice9*, const Objects&)>;

// Has the signature of a Step, so the table can use it directly as a change. GetSurfaceLevel adds
// a reference and the device keeps its own to a bound target, so the local one is released at
// once.
void draw_into_target(IDirect3DDevice9* d, const Objects& o) {
  IDirect3DSurface9* s = nullptr;
  o.target->GetSurfaceLevel(0, &s);
  d->SetRenderTarget(0, s);
  s->Release();
}

// One state change to test. An empty setup is skipped, but change is called without a check and so
// must be set. Where screen_vertices is false the pretransformed run is left out, as it would fail
// the check that the change is visible.
struct Case {
  const char* what;
  Step setup;   // before draw A
  Step change;  // between draws A and B
  bool screen_vertices;  // the change shows with pretransformed vertices too
};

// The starting point that a case's setup may override. With lighting off the vertex colours are
// used as given, and without culling the winding of the quads does not matter until a case changes
// it.
void common_state(IDirect3DDevice9* d, const Objects& o) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTexture(0, o.checker);
  modulate_texture_by_diffuse(d);
}

// Draw A covers the target; draw B a band in front of it, with coordinates beyond 1.
void draw(IDirect3DDevice9* d, bool screen, bool second) {
  // In clip space B spans -0.5 to 0.5, which is columns 4 to 11 of 16, so A stays visible on both
  // sides. Its depth 0.25 passes the default LESSEQUAL test against A's 0.5 but fails GREATER,
  // which is how the depth function case shows. Coordinates up to 2 make the addressing mode
  // matter.
  float x0 = second ? -0.5f : -1.0f, x1 = second ? 0.5f : 1.0f, z = second ? 0.25f : 0.5f, uv = second ? 2.0f : 1.0f;
  DWORD c[4] = {0xFFFFFFFF, 0xFF80FF80, 0xC0FF8080, 0x808080FF};
  // All of B's corners have alpha 0x80, so blending mixes it visibly with A.
  if (second) c[0] = 0x80FFC060, c[1] = 0x8060C0FF, c[2] = 0x80C060FF, c[3] = 0x80FF60C0;
  // The specular colour appears only once specular add is enabled. Its alpha of 0xFF doubles as
  // the fog factor when fog is on with no fog mode set, and means no fog.
  DWORD spec = 0xFF402000;
  if (screen) {
    // Maps clip coordinates to pixels, less the half pixel by which Direct3D 9 puts pixel centres
    // on whole coordinates. B's edges land at 3.5 and 11.5, which covers columns 4 to 11, the same
    // as with clip vertices.
    auto sx = [](float x) { return (x + 1) * 0.5f * kSize - 0.5f; };
    auto sy = [](float y) { return (1 - y) * 0.5f * kSize - 0.5f; };
    // Top left, top right, bottom left, bottom right: the strip winds clockwise on screen, so
    // culling clockwise faces removes the whole of B.
    ScreenVertex2 v[4] = {{sx(x0), sy(1), z, 1, c[0], spec, 0, 0},
                          {sx(x1), sy(1), z, 1, c[1], spec, uv, 0},
                          {sx(x0), sy(-1), z, 1, c[2], spec, 0, uv},
                          {sx(x1), sy(-1), z, 1, c[3], spec, uv, uv}};
    d->SetFVF(kScreenFvf2);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  } else {
    ClipVertex v[4] = {{x0, 1, z, c[0], spec, 0, 0},
                       {x1, 1, z, c[1], spec, uv, 0},
                       {x0, -1, z, c[2], spec, 0, uv},
                       {x1, -1, z, c[3], spec, uv, uv}};
    d->SetFVF(kClipFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
  }
}

// FlushBetween gives the reference image, and OneBatch and RebuildEveryDraw must equal it.
// Unchanged leaves out the change and must differ, which proves that the case tests something.
enum class Variant { OneBatch, FlushBetween, RebuildEveryDraw, Unchanged };

// The back buffer, then the render-target texture.
std::vector<uint32_t> render(const Case& c, bool screen, Variant variant, unsigned threads) {
  // The count is set before the device exists and put back right after, so it applies only to what
  // is set up during construction.
  platform::testing::set_worker_threads(threads);
  DeviceOptions options{kSize, kSize};
  // A format with an alpha channel, so that the alpha the draws write is stored as well.
  options.format = D3DFMT_A8R8G8B8;
  TestDevice dev(options);
  platform::testing::set_worker_threads(0);
  IDirect3DDevice9* d = dev.get();
  if (variant == Variant::RebuildEveryDraw) platform::d3d9::testing::rebuild_state_every_draw(d, true);
  Objects o = make_objects(d);
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* target = nullptr;
  d->GetRenderTarget(0, &back);
  o.target->GetSurfaceLevel(0, &target);
  // The contents of a new default-pool target are undefined. Clearing it to opaque black makes the
  // second half of the image comparable in cases that never draw into it, and gives a known colour
  // to the case that samples it.
  d->SetRenderTarget(0, target);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  d->SetRenderTarget(0, back);

  common_state(d, o);
  // Runs after common_state so that it can override it, as the ambient case does by turning
  // lighting on. It also runs before draw A, so whatever it sets applies to both draws.
  if (c.setup) c.setup(d, o);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040, 1.0f, 0);
  d->BeginScene();
  draw(d, screen, false);
  // Called for its side effect, with the result dropped: reading the back buffer makes the queued
  // draw A run before the state changes.
  if (variant == Variant::FlushBetween) platform::d3d9::testing::read_samples(back);
  if (variant != Variant::Unchanged) c.change(d, o);
  draw(d, screen, true);
  d->EndScene();

  std::vector<uint32_t> image = platform::d3d9::testing::read_surface(back);
  std::vector<uint32_t> rt = platform::d3d9::testing::read_surface(target);
  // Both surfaces are compared, back buffer first. When the change switches the render target, B
  // lands only in the second half, and a B drawn into the wrong surface shows in both.
  image.insert(image.end(), rt.begin(), rt.end());
  // All references taken here are given back before dev is destroyed at the return.
  target->Release();
  back->Release();
  o.release();
  return image;
}

// Each setup prepares states that stay without effect, or apply equally to both draws, so that the
// single change decides how B looks. A new case must alter B's pixels or the comparison with
// Unchanged fails, and its last field must be false if it acts only on the vertex stage.
const Case kCases[] = {
    // Render states of the pixel pipeline.
    {"alpha blending",
     [](IDirect3DDevice9* d, const Objects&) {
       // The default factors are ONE and ZERO, with which enabling blending would change nothing.
       // Setting them while blending is off leaves draw A opaque.
       d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
       d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); }, true},
    {"depth function", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER); }, true},
    {"stencil test", [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NEVER); },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_STENCILENABLE, TRUE); }, true},
    {"colour write mask", nullptr,
     [](IDirect3DDevice9* d, const Objects&) {
       // B replaces only green and alpha and leaves A's red and blue in place.
       d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA);
     },
     true},
    {"table fog",
     [](IDirect3DDevice9* d, const Objects&) {
       // Fog stays disabled for draw A. At B's depth of 0.25 the linear factor is (0.5 - 0.25) /
       // (0.5 - 0) = 0.5, an even mix with green. Render states are DWORDs, so the floats go in as
       // their bit patterns.
       d->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
       d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
       d->SetRenderState(D3DRS_FOGSTART, float_bits(0.0f));
       d->SetRenderState(D3DRS_FOGEND, float_bits(0.5f));
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_FOGENABLE, TRUE); }, true},
    {"alpha test",
     [](IDirect3DDevice9* d, const Objects&) {
       // The default function lets everything pass, so enabling the test alone would show nothing.
       // The reference 0x60 lies between the checker's alphas of 0x40 and 0x80.
       d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
       d->SetRenderState(D3DRS_ALPHAREF, 0x60);
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE); }, true},
    {"flat shading", [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_SPECULARENABLE, TRUE); },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT); }, false},
    {"cull mode", nullptr, [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW); },
     true},
    {"wireframe", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME); }, true},
    // Render states read with the texture stages.
    {"texture factor",
     [](IDirect3DDevice9* d, const Objects&) { d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR); },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF40A0FF); }, true},
    {"specular add", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_SPECULARENABLE, TRUE); }, true},
    {"cylindrical wrap", nullptr, [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_WRAP0, D3DWRAP_U); },
     true},
    // Render states of the vertex stage alone.
    {"lighting",
     [](IDirect3DDevice9* d, const Objects&) {
       // No light is set, so what remains is ambient light times the ambient material. Taking the
       // latter from the vertex diffuse colour makes the result depend on the ambient state
       // without setting a material.
       d->SetRenderState(D3DRS_AMBIENT, 0xFF406080);
       d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_LIGHTING, TRUE); }, false},
    {"ambient",
     [](IDirect3DDevice9* d, const Objects&) {
       // Lighting is on for both draws here, so only the ambient level changes, from about a
       // quarter to full.
       d->SetRenderState(D3DRS_LIGHTING, TRUE);
       d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
       d->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF); }, false},
    {"vertex fog",
     [](IDirect3DDevice9* d, const Objects&) {
       // Fog is already on for draw A, but without a mode its factor comes from the specular
       // alpha, 0xFF, and nothing is fogged. The linear mode then computes 0.5 for B at depth
       // 0.25.
       d->SetRenderState(D3DRS_FOGENABLE, TRUE);
       d->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF00FF);
       d->SetRenderState(D3DRS_FOGSTART, float_bits(0.0f));
       d->SetRenderState(D3DRS_FOGEND, float_bits(0.5f));
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR); }, false},
    // Texture-stage states.
    {"stage operation", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD); }, true},
    {"second stage",
     [](IDirect3DDevice9* d, const Objects&) {
       // Stage 1 is disabled by default, so these arguments lie idle during draw A. Once it
       // modulates, the factor 0x00FFFF takes the red out of B.
       d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
       d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
       d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FFFF);
     },
     [](IDirect3DDevice9* d, const Objects&) { d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE); }, true},
    {"stage disabled", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE); }, true},
    {"coordinate index", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1); }, true},
    {"texture transform flags",
     [](IDirect3DDevice9* d, const Objects&) {
       // The matrix has no effect while the transform flags are at their default of disabled.
       // After the change, B's far corner (2, 2) reads at (1, 0.5).
       D3DMATRIX m = matrix(0.5f, 0.25f, 0, 0);
       d->SetTransform(D3DTS_TEXTURE0, &m);
     },
     [](IDirect3DDevice9* d, const Objects&) {
       d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
     },
     false},  // screen-space vertices take no texture transform
    // Sampler states.
    {"filter", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); }, true},
    {"addressing", nullptr,
     [](IDirect3DDevice9* d, const Objects&) { d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP); }, true},
    // Transforms.
    {"world", nullptr,
     [](IDirect3DDevice9* d, const Objects&) {
       // Moves B right by 0.25 of clip space, which is 2 pixels: columns 4 to 11 become 6 to 13.
       D3DMATRIX m = matrix(1, 1, 0.25f, 0);
       d->SetTransform(D3DTS_WORLD, &m);
     },
     false},
    {"view", nullptr,
     [](IDirect3DDevice9* d, const Objects&) {
       // Halves B's height, so it covers rows 4 to 11 instead of all 16.
       D3DMATRIX m = matrix(1, 0.5f, 0, 0);
       d->SetTransform(D3DTS_VIEW, &m);
     },
     false},
    {"projection", nullptr,
     [](IDirect3DDevice9* d, const Objects&) {
       // Narrows B to columns 6 to 9 and raises it by 2 pixels, so its top is clipped and it ends
       // at row 13.
       D3DMATRIX m = matrix(0.5f, 1, 0, 0.25f);
       d->SetTransform(D3DTS_PROJECTION, &m);
     },
     false},
    {"texture matrix",
     [](IDirect3DDevice9* d, const Objects&) {
       // With the identity matrix this leaves the coordinates as they are, so B differs through
       // the matrix alone.
       d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
     },
     [](IDirect3DDevice9* d, const Objects&) {
       D3DMATRIX m = matrix(0.5f, 1.5f, 0.125f, 0);
       d->SetTransform(D3DTS_TEXTURE0, &m);
     },
     false},
    // Textures.
    {"texture", nullptr, [](IDirect3DDevice9* d, const Objects& o) { d->SetTexture(0, o.stripes); }, true},
    {"no texture", nullptr, [](IDirect3DDevice9* d, const Objects&) { d->SetTexture(0, nullptr); }, true},
    // Viewport and targets.
    {"viewport",
     [](IDirect3DDevice9* d, const Objects&) {
       D3DMATRIX m = matrix(1, 3, 0, 0);  // B reaches beyond the viewport it gets
       d->SetTransform(D3DTS_WORLD, &m);
     },
     [](IDirect3DDevice9* d, const Objects&) {
       // B's x range now maps to columns 4 to 7, while its y range of -3 to 3 must be cut to the
       // viewport's rows 4 to 13.
       D3DVIEWPORT9 vp{2, 4, 8, 10, 0.0f, 1.0f};
       d->SetViewport(&vp);
     },
     false},
    {"no depth surface", [](IDirect3DDevice9* d, const Objects&) { d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER); },
     [](IDirect3DDevice9* d, const Objects&) { d->SetDepthStencilSurface(nullptr); }, true},
    {"depth surface",
     [](IDirect3DDevice9* d, const Objects&) {
       d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);  // against a depth buffer never cleared
       // Draw A runs with no depth surface, so it is neither tested nor does it write depth; the
       // change binds the automatic surface again for B.
       d->SetDepthStencilSurface(nullptr);
     },
     [](IDirect3DDevice9* d, const Objects& o) { d->SetDepthStencilSurface(o.depth); }, true},
    {"render target", nullptr, draw_into_target, true},
    {"sampling the render target", [](IDirect3DDevice9* d, const Objects& o) { d->SetTexture(0, o.target); },
     draw_into_target, true},
};

void bind_shader(IDirect3DDevice9* d, const Objects& o, bool pixel) {
  if (pixel)
    d->SetPixelShader(o.pixel_shader);
  else
    d->SetVertexShader(o.vertex_shader);
}

// Binding a shader, and changing its constant, for each kind of shader.
std::vector<Case> all_cases() {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  // The step functions outlive this loop inside the returned cases, so they capture pixel by
  // value. It also serves as the screen_vertices field, because pretransformed vertices bypass the
  // vertex shader but not the pixel shader.
  for (bool pixel : {true, false}) {
    cases.push_back({pixel ? "pixel shader" : "vertex shader",
                     [=](IDirect3DDevice9* d, const Objects&) { set_vector(d, pixel, 0, 1, 0.5f, 1); },
                     [=](IDirect3DDevice9* d, const Objects& o) { bind_shader(d, o, pixel); }, pixel});
    cases.push_back({pixel ? "pixel shader constant" : "vertex shader constant",
                     [=](IDirect3DDevice9* d, const Objects& o) {
                       // The shader is bound for both draws and only c0 changes, so a constant
                       // kept from draw A would give B the old colour.
                       bind_shader(d, o, pixel);
                       set_vector(d, pixel, 0, 1, 0.5f, 1);
                     },
                     [=](IDirect3DDevice9* d, const Objects&) { set_vector(d, pixel, 1, 0.25f, 0, 1); }, pixel});
  }
  return cases;
}

// Screen vertices coloured by the texture factor, without depth or culling.
void factor_colour_state(IDirect3DDevice9* d) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The first stage outputs the texture factor alone, so each draw's colour comes from a render
  // state and not from its vertices.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  d->SetFVF(kScreenFvf);
}

// A quad over pixel (x, y) with one colour and one texture coordinate.
void draw_pixel(IDirect3DDevice9* d, float x, float y, DWORD color = 0, float u = 0, float v = 0) {
  // Pixel centres lie on whole coordinates, so for x = 2 the quad runs from 1.5 to 2.5 and covers
  // only that column. Equal coordinates at all four corners make the pixel sample one fixed point
  // of the texture.
  d3d9_test::ScreenVertex q[4] = {{x - 0.5f, y - 0.5f, 0.5f, 1, color, u, v},
                                  {x + 0.5f, y - 0.5f, 0.5f, 1, color, u, v},
                                  {x - 0.5f, y + 0.5f, 0.5f, 1, color, u, v},
                                  {x + 0.5f, y + 0.5f, 0.5f, 1, color, u, v}};
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
}

}  // namespace

TEST(StateChanges, EveryKindOfStateReachesTheDrawItPrecedes) {
  for (const Case& c : all_cases()) {
    for (bool screen : {false, true}) {
      if (screen && !c.screen_vertices) continue;
      std::string name = std::string(c.what) + (screen ? " (screen vertices)" : "");
      SCOPED_TRACE(name);
      // The reference: one worker, with draw A finished before the change is made.
      std::vector<uint32_t> flushed = render(c, screen, Variant::FlushBetween, 1);
      std::vector<uint32_t> rebuilt = render(c, screen, Variant::RebuildEveryDraw, 1);
      // Guards against a case that passes without testing anything: if B looked the same without
      // the change, a lost change would go unnoticed below.
      EXPECT_NE(flushed, render(c, screen, Variant::Unchanged, 1)) << name << ": the change shows nowhere";
      expect_image(rebuilt, flushed, kSize, 2 * kSize, "state_rebuilt");
      for (unsigned threads : {1u, 3u})
        expect_image(render(c, screen, Variant::OneBatch, threads), flushed, kSize, 2 * kSize, "state_batched");
    }
  }
}

// A state the draws share while nothing changes, then a change in the next batch: draws
// that reuse one state must not see a later change either.
TEST(StateChanges, UnchangedDrawsShareAStateAcrossBatchesUntilAChange) {
  TestDevice dev(DeviceOptions{4, 4});
  IDirect3DDevice9* d = dev.get();
  factor_colour_state(d);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000);
  d->BeginScene();
  auto pixel = [&](int x) { draw_pixel(d, float(x), 0); };
  pixel(0);
  pixel(1);
  // The returned image is not needed here. Pixel 2 must come out red although the factor was set
  // before this flush and not again since.
  dev.pixels();  // flushes: the next draw records into a new batch
  pixel(2);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  pixel(3);
  d->EndScene();
  std::vector<uint32_t> px = dev.pixels();
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFFFF0000u);
  EXPECT_EQ(px[2], 0xFFFF0000u);
  EXPECT_EQ(px[3], 0xFF0000FFu);
}

// Draws that sample their own render target read it as of their start, queued draws into
// it included: each pixel below copies the texel left of it, drawn by the draw before.
TEST(StateChanges, DrawsSamplingTheirTargetSeeTheDrawsBefore) {
  for (unsigned threads : {1u, 3u}) {
    platform::testing::set_worker_threads(threads);
    TestDevice dev(DeviceOptions{4, 4});
    platform::testing::set_worker_threads(0);
    IDirect3DDevice9* d = dev.get();
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    d->SetRenderTarget(0, level);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Blue marks whatever was not drawn. A draw that read the target too early would copy blue
    // instead of red, and pixel 3 is never drawn and must stay blue.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    d->SetTexture(0, t);
    d->SetFVF(kScreenFvf);
    auto pixel = [&](int x, DWORD color, int texel) {
      // Aims at a texel's centre: texel 1 gives u = 1.5 / 4 = 0.375, and v = 0.125 is the centre
      // of row 0.
      draw_pixel(d, float(x), 0, color, (float(texel) + 0.5f) / 4.0f, 0.125f);
    };
    d->BeginScene();
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Seeds the chain with a red taken from the vertices; the two draws after it pass it on, pixel
    // 1 from texel 0 and pixel 2 from texel 1.
    pixel(0, 0xFFFF0000, 0);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pixel(1, 0, 0);
    // Even when the state is shared with the draw before, the target's contents have to be taken
    // anew: pixel 1 was still blue when that draw started.
    pixel(2, 0, 1);  // no state change in between
    d->EndScene();
    std::vector<uint32_t> px = platform::d3d9::testing::read_surface(level);
    EXPECT_EQ(px[0], 0xFFFF0000u) << threads;
    EXPECT_EQ(px[1], 0xFFFF0000u) << threads;
    EXPECT_EQ(px[2], 0xFFFF0000u) << threads;
    EXPECT_EQ(px[3], 0xFF0000FFu) << threads;
    level->Release();
    t->Release();
  }
}

// Long batches of draws that each change state: the pools of states grow, batches go to
// the workers while recording goes on, and the next frames reuse what was pooled.
TEST(StateChanges, EveryDrawOfLongBatchesKeepsItsOwnState) {
  constexpr UINT kW = 64, kH = 48;  // one pixel per draw, more draws than a batch keeps
  for (unsigned threads : {1u, 4u}) {
    platform::testing::set_worker_threads(threads);
    TestDevice dev(DeviceOptions{kW, kH});
    platform::testing::set_worker_threads(0);
    IDirect3DDevice9* d = dev.get();
    factor_colour_state(d);
    // The multiplier is odd, so within a frame the low 24 bits differ for every i, and a draw that
    // used another's state would show a wrong colour. The frame term shifts each pixel's colour,
    // which exposes state left over from the previous frame.
    auto colour = [](UINT i, int frame) { return 0xFF000000u | ((i * 2654435761u + UINT(frame) * 977u) & 0xFFFFFF); };
    for (int frame = 0; frame < 3; ++frame) {
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      d->BeginScene();
      for (UINT i = 0; i < kW * kH; ++i) {
        d->SetRenderState(D3DRS_TEXTUREFACTOR, colour(i, frame));
        // Draws fill the image row by row: i = 65 lands on pixel (1, 1), matching the index into
        // expected.
        draw_pixel(d, float(i % kW), float(i / kW));
      }
      d->EndScene();
      std::vector<uint32_t> expected(kW * kH);
      for (UINT i = 0; i < kW * kH; ++i) expected[i] = colour(i, frame);
      // Reading back inside the loop checks each frame before the next clear wipes it.
      expect_image(dev.pixels(), expected, kW, kH, "long_batch_" + std::to_string(threads));
    }
  }
}
