/*
 * Builds the benchmark scenes as plain data and replays them on a windowless software device.
 * make_scene fills in vertices, draws, texels and state flags without touching Direct3D.
 * DeviceScene then turns the flags into device state once, in its constructor, so that frame()
 * issues little beyond the clear, the draws and Present. units_per_frame must match what the draws
 * cover, because callers divide it by the measured time.
 */
#include "bench/d3d9/scenes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/d3d9/test_seam.h"
#include "tools/shader_asm/assembler.h"

namespace bench {

// Multiplies the texel by the vertex colour, with the alpha half paired to the colour instruction
// by the plus sign, then scales the colour by c0.
const char* const kPs11Program = "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nmul r0.rgb, r0, c0\n";

namespace {

// Twenty full-screen quads, each in front of the last (depth passes and writes).
void add_quads(Scene& s) {
  // Overdraw counts as work: at 640 x 480 a frame is 640 * 480 * 20 = 6,144,000 pixels.
  const int kQuads = 20;
  const float w = float(s.width), h = float(s.height);
  for (int i = 0; i < kQuads; ++i) {
    // Runs from 0.9 down to 0.14, inside the depth range and below the cleared 1.0, so a depth
    // test rejects none of the quads.
    float z = 0.9f - 0.04f * float(i);
    // The draw records the vertex count before its own four vertices are added, so it must be
    // pushed first. Two strip triangles use exactly those four.
    s.draws.push_back({true, uint32_t(s.vertices.size()), 2});
    // Positions are already in pixels. The half-pixel shift lines texel centres up with pixel
    // centres under Direct3D 9 rules, and coordinates up to 3 and 2 repeat the texture across the
    // screen.
    s.vertices.insert(s.vertices.end(), {{-0.5f, -0.5f, z, 1, 0xC0FFFFFF, 0, 0},
                                         {w - 0.5f, -0.5f, z, 1, 0xC0FFFFFF, 3, 0},
                                         {-0.5f, h - 0.5f, z, 1, 0xC0FFFFFF, 0, 2},
                                         {w - 0.5f, h - 0.5f, z, 1, 0xC0FFFFFF, 3, 2}});
  }
  s.units_per_frame = double(s.width) * s.height * kQuads;
  s.unit = "Mpx/s";
  s.texels.resize(256 * 256);
  // The column goes to red, the row to green and their exclusive or to blue, at half alpha: texel
  // (3, 5) is 0x80030506.
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) s.texels[y * 256 + x] = 0x80000000u | (x << 16) | (y << 8) | (x ^ y);
}

}  // namespace

// A kind sets just the fields in which it differs from Scene's defaults. Width and height must
// exceed 16, since the triangle scenes take remainders by width - 8 or width - 16.
Scene make_scene(SceneKind kind, UINT width, UINT height) {
  Scene s;
  s.width = width;
  s.height = height;
  switch (kind) {
    case SceneKind::Flat:
      s.name = "flat fill";
      add_quads(s);
      break;
    case SceneKind::Bilinear:
      s.name = "bilinear textured";
      add_quads(s);
      s.shading = Shading::Textured;
      s.linear = true;
      break;
    case SceneKind::Blended:
    case SceneKind::Blended4:
      s.name = kind == SceneKind::Blended ? "tex+blend+z" : "4x tex+blend+z";
      add_quads(s);
      s.shading = Shading::Textured;
      s.linear = s.blend = s.depth = true;
      // The two blended kinds differ only in name and sample count; their units remain pixels, so
      // the figures compare directly.
      s.samples = kind == SceneKind::Blended ? 1 : 4;
      break;
    case SceneKind::SmallTriangles: {
      // 10,000 small vertex-coloured triangles in one draw.
      s.name = "10k small tris";
      s.unit = "Mtri/s";
      s.depth = true;
      const uint32_t kTriangles = 10000;
      // A fixed seed gives the same triangles in every run, which keeps results comparable.
      uint32_t seed = 7;
      for (uint32_t i = 0; i < kTriangles; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The margin of 8 keeps the triangle, at most 6 wide and 5 high, inside the target. At 640
        // x 480 the first seed is 1025555898, which places it at (18, 219).
        float x = float(seed % (width - 8)), y = float((seed >> 12) % (height - 8));
        uint32_t c = 0xFF000000u | (seed & 0xFFFFFF);
        s.vertices.insert(s.vertices.end(), {{x, y, 0.5f, 1, c, 0, 0},
                                             {x + 6, y + 1, 0.5f, 1, c ^ 0xFF, 0, 0},
                                             {x + 2, y + 5, 0.5f, 1, c ^ 0xFF00, 0, 0}});
      }
      s.draws.push_back({false, 0, kTriangles});
      s.units_per_frame = kTriangles;
      break;
    }
    case SceneKind::SmallDraws:
      // 1,000 one-triangle draws with a depth-function change before each, no clear.
      s.name = "1000 draws";
      s.unit = "Mdraw/s";
      s.depth = true;
      s.clear = false;
      s.toggle_depth_func = true;
      for (uint32_t i = 0; i < 1000; ++i) {
        // Scatters the triangles without a random sequence: at 640 x 480 draw 20 lands at (740 %
        // 624, 1060 % 464) = (116, 132). The margin of 16 holds the 12 x 10 shape.
        float x = float((i * 37) % (width - 16)), y = float((i * 53) % (height - 16));
        s.draws.push_back({false, uint32_t(s.vertices.size()), 1});
        s.vertices.insert(s.vertices.end(), {{x, y, 0.5f, 1, 0xFF808080, 0, 0},
                                             {x + 12, y + 2, 0.5f, 1, 0xFF408080, 0, 0},
                                             {x + 3, y + 10, 0.5f, 1, 0xFF804080, 0, 0}});
      }
      s.units_per_frame = 1000;
      break;
    case SceneKind::Ps11Quad: {
      // One point-sampled full-screen quad through a 3-instruction ps_1_1, no clear.
      s.name = "ps_1_1 quad";
      s.unit = "Mpx/s";
      s.shading = Shading::Program;
      s.clear = false;
      const float w = float(width), h = float(height);
      s.vertices = {{0, 0, 0.5f, 1, 0xFFC08040, 0, 0},
                    {w, 0, 0.5f, 1, 0xFFC08040, 4, 0},
                    {0, h, 0.5f, 1, 0xFFC08040, 0, 3},
                    {w, h, 0.5f, 1, 0xFFC08040, 4, 3}};
      s.draws.push_back({true, 0, 2});
      s.units_per_frame = double(width) * height;
      s.texels.resize(256 * 256);
      // The product wraps at 32 bits and its upper 24 bits become the colour, so neighbouring
      // texels differ strongly: texel 1 is 0xFF9E3779.
      for (uint32_t i = 0; i < 256 * 256; ++i) s.texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
      break;
    }
  }
  return s;
}

// Aborts on failure, so callers need no null check; they own the returned device and must release
// it.
IDirect3DDevice9* make_bench_device(UINT width, UINT height, DWORD samples) {
  D3DPRESENT_PARAMETERS p{};
  if (samples > 1) {
    p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    // The sample count travels in the quality field; a count of 1 leaves both fields zero, meaning
    // no multisampling.
    p.MultiSampleQuality = samples;
  }
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* d = nullptr;
  if (platform::d3d9::testing::create_windowless_device(p, &d) != D3D_OK) std::abort();
  platform::d3d9::testing::keep_presented_frames(d, false);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Without culling, the winding of the scenes' triangles does not matter.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  return d;
}

DeviceScene::DeviceScene(const Scene& scene) : scene_(scene) {
  IDirect3DDevice9* d = device_ = make_bench_device(scene.width, scene.height, scene.samples);
  if (scene.shading == Shading::Diffuse) {
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  } else {
    const UINT n = scene.texture_size;
    d->CreateTexture(n, n, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
    D3DLOCKED_RECT lr;
    texture_->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < n; ++y)
      std::copy_n(&scene.texels[size_t(y) * n], n, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch));
    texture_->UnlockRect(0);
    d->SetTexture(0, texture_);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    const DWORD filter = scene.linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  }
  if (scene.shading == Shading::Program) {
    shader_asm::Result r = shader_asm::assemble(kPs11Program);
    if (!r.ok || d->CreatePixelShader(reinterpret_cast<const DWORD*>(r.tokens.data()), &shader_) != D3D_OK) {
      std::fprintf(stderr, "ps_1_1: %s\n", r.error.c_str());
      std::abort();
    }
    d->SetPixelShader(shader_);
    // All ones, so the program's last multiplication does its work without changing the picture.
    const float c0[4] = {1, 1, 1, 1};
    d->SetPixelShaderConstantF(0, c0, 1);
  }
  // Set in both cases because a device created with an automatic depth buffer starts with depth
  // testing on.
  d->SetRenderState(D3DRS_ZENABLE, scene.depth ? TRUE : FALSE);
  if (scene.blend) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
}

DeviceScene::~DeviceScene() {
  // Unbinding makes the device drop its own references before ours go. The device is released
  // last, as the calls before it still need it; scenes without a shader or texture skip those
  // releases.
  device_->SetPixelShader(nullptr);
  device_->SetTexture(0, nullptr);
  if (shader_) shader_->Release();
  if (texture_) texture_->Release();
  device_->Release();
}

void DeviceScene::frame() {
  IDirect3DDevice9* d = device_;
  if (scene_.clear) d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  for (size_t i = 0; i < scene_.draws.size(); ++i) {
    const SceneDraw& draw = scene_.draws[i];
    // Alternates by index so that each draw really changes the state. With 1,000 draws the last
    // uses LESSEQUAL and the next frame starts with ALWAYS, so the change also holds across
    // frames.
    if (scene_.toggle_depth_func) d->SetRenderState(D3DRS_ZFUNC, (i & 1) ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    d->DrawPrimitiveUP(draw.strip ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST, draw.triangles,
                       &scene_.vertices[draw.first], sizeof(Vertex));
  }
  d->EndScene();
  // Present belongs to the frame, so timings of frame() include it.
  d->Present(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace bench
