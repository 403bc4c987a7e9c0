// The same full-screen textured quad at 1024 x 768 through the device, drawn by the
// fixed-function stage (texture modulated with diffuse; its specialised drawer and the
// general path), a 4-instruction ps_1_1 that gives the same picture (its drawer and the
// general path), and a 12-instruction ps_2_0; and vertices through the shader vertex stage
// as draws feed it. One worker thread, so the figures compare per-core cost.
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <platform/testing.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/shader/shader_stages.h"
#include "platform/d3d9/test_seam.h"
#include "tools/shader_asm/assembler.h"

namespace {

constexpr UINT kWidth = 1024, kHeight = 768;

std::vector<DWORD> assemble(const char* text) {
  shader_asm::Result r = shader_asm::assemble(text);
  if (!r.ok) {
    std::fprintf(stderr, "%s\n", r.error.c_str());
    std::abort();
  }
  return std::vector<DWORD>(r.tokens.begin(), r.tokens.end());
}

struct QuadScene {
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;
  IDirect3DPixelShader9* shader = nullptr;

  explicit QuadScene(const char* pixel_text) {
    platform::testing::set_worker_threads(1);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (platform::d3d9::testing::create_windowless_device(p, &device) != D3D_OK) std::abort();
    device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT r;
    texture->LockRect(0, &r, nullptr, 0);
    uint32_t* t = static_cast<uint32_t*>(r.pBits);
    for (int i = 0; i < 256 * 256; ++i) t[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    if (pixel_text) {
      std::vector<DWORD> tokens = assemble(pixel_text);
      if (device->CreatePixelShader(tokens.data(), &shader) != D3D_OK) std::abort();
      device->SetPixelShader(shader);
      const float c[8][4] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.3f, 0.6f, 0.1f, 0}, {0, 0, 0, 0},
                             {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 0}, {1, 1, 1, 1}};
      device->SetPixelShaderConstantF(0, &c[0][0], 8);
    }
  }
  ~QuadScene() {
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    if (shader) shader->Release();
    texture->Release();
    device->Release();
  }

  void frame() {
    struct Vertex {
      float x, y, z, rhw;
      DWORD color;
      float u, v;
    };
    const float w = float(kWidth), h = float(kHeight);
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFC08040, 0, 0},
                            {w, 0, 0.5f, 1, 0xFFC08040, 4, 0},
                            {0, h, 0.5f, 1, 0xFFC08040, 0, 3},
                            {w, h, 0.5f, 1, 0xFFC08040, 4, 3}};
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);  // waits for the frame
  }
};

void run_quad(benchmark::State& state, const char* pixel_text) {
  QuadScene scene(pixel_text);
  for (auto _ : state) scene.frame();
  state.counters["Mpixels/s"] =
      benchmark::Counter(double(kWidth) * kHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DeviceQuadFixedFunction(benchmark::State& state) { run_quad(state, nullptr); }
BENCHMARK(BM_DeviceQuadFixedFunction)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same fixed-function quad through the general raster and merge path that pixel programs
// take (the specialised fixed-function drawers off): what the shader path costs beyond it.
void BM_DeviceQuadFixedFunctionGeneralPath(benchmark::State& state) {
  platform::d3d9::testing::force_general_pixel_path(true);
  run_quad(state, nullptr);
  platform::d3d9::testing::force_general_pixel_path(false);
}
BENCHMARK(BM_DeviceQuadFixedFunctionGeneralPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceQuadPs11(benchmark::State& state) {
  run_quad(state, "ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nmul r0.rgb, r0, c0\n");
}
BENCHMARK(BM_DeviceQuadPs11)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same program through the general raster and merge path instead of the pixel-program drawer.
void BM_DeviceQuadPs11GeneralPath(benchmark::State& state) {
  platform::d3d9::testing::force_general_pixel_path(true);
  BM_DeviceQuadPs11(state);
  platform::d3d9::testing::force_general_pixel_path(false);
}
BENCHMARK(BM_DeviceQuadPs11GeneralPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceQuadPs20(benchmark::State& state) {
  run_quad(state,
           "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\n"
           "texld r0, t0, s0\nmul r1, r0, v0\nmad r2, r1, c0, c1\ndp3 r3.x, r2, c2\nrsq r3.y, r3.x\n"
           "mul r4, r2, r3.y\nmax r4, r4, c3\nlrp r5, c4, r4, r1\ncmp r5, r5.x, r5, c5\nadd r5, r5, c6\n"
           "mul_sat r5, r5, c7\nmov oC0, r5\n");
}
BENCHMARK(BM_DeviceQuadPs20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ratio the pixel-shader path is held to: frames of the ps_1_1 quad over frames of the
// same picture through the fixed-function stage, on one device with the shader set and
// unset alternately, so that both see the same machine load.
void BM_DeviceQuadPs11OverFixedFunction(benchmark::State& state) {
  QuadScene scene("ps_1_1\ntex t0\nmul r0.rgb, t0, v0\n+mul r0.a, t0, v0\nmul r0.rgb, r0, c0\n");
  using Clock = std::chrono::steady_clock;
  Clock::duration fixed_time{}, shaded_time{};
  for (auto _ : state) {
    scene.device->SetPixelShader(nullptr);
    Clock::time_point t0 = Clock::now();
    scene.frame();
    Clock::time_point t1 = Clock::now();
    scene.device->SetPixelShader(scene.shader);
    Clock::time_point t2 = Clock::now();
    scene.frame();
    shaded_time += Clock::now() - t2;
    fixed_time += t1 - t0;
  }
  state.counters["ratio"] = std::chrono::duration<double>(shaded_time).count() /
                            std::chrono::duration<double>(fixed_time).count();
}
BENCHMARK(BM_DeviceQuadPs11OverFixedFunction)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// 100,000 vertices from three streams through the device's shader vertex stage: element
// fetch, the 20-instruction program of BM_Vs11TwentyInstructions and the clip vertices.
void BM_Vs11DeviceStage(benchmark::State& state) {
  namespace shader = platform::d3d9::shader;
  std::vector<DWORD> tokens = assemble(
      "vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_texcoord v2\n"
      "m4x4 oPos, v0, c0\nm3x3 r0.xyz, v1, c4\ndp3 r1.x, r0, r0\nrsq r1.x, r1.x\nmul r0, r0, r1.x\n"
      "dp3 r2.x, r0, c8\ndp3 r2.y, r0, c9\nmov r2.w, c10.w\nlit r3, r2\nmov r8, c12\nmad r4, r3.y, c11, r8\n"
      "mad oD0, r3.z, c13, r4\nmov oD1, c14\nmov r8, c16\nmad r5, v2, c15, r8\nmov oT0, r5\nm4x4 r6, v0, c20\n"
      "rcp r6.w, r6.w\nmul oT1, r6, r6.w\ndp4 r7.x, v0, c17\nmax r7.x, r7.x, c10.x\nmov oFog, r7.x\n");
  shader::CreateResult created = shader::create_program(shader::Kind::Vertex, tokens.data(), tokens.size());
  if (!created.program) std::abort();
  static float constants[shader::kVertexConstants][4];
  for (int i = 0; i < 32; ++i)
    for (int c = 0; c < 4; ++c) constants[i][c] = 0.125f * float((i + c) % 7) - 0.25f;
  const uint32_t n = 100000;
  std::vector<float> position(n * 3), normal(n * 3), uv(n * 2);
  for (uint32_t i = 0; i < n * 3; ++i) position[i] = float(i % 1000) * 0.01f, normal[i] = float(i % 3) - 1.0f;
  for (uint32_t i = 0; i < n * 2; ++i) uv[i] = float(i % 512) / 512.0f;
  platform::d3d9::VertexInput input;
  auto element = [&](const std::vector<float>& data, uint8_t type, uint8_t usage, uint32_t stride) {
    platform::d3d9::StreamElement e;
    e.base = reinterpret_cast<const uint8_t*>(data.data());
    e.stride = stride;
    e.vertex_count = n;
    e.type = type;
    e.usage = usage;
    input.elements.push_back(e);
  };
  element(position, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 12);
  element(normal, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 12);
  element(uv, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 8);
  platform::d3d9::ShaderVertexStage stage(*created.program, constants);
  std::vector<platform::d3d9::ClipVertex> out(n);
  for (auto _ : state) {
    stage.process(input, 0, n, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mvertices/s"] =
      benchmark::Counter(double(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Vs11DeviceStage)->Unit(benchmark::kMillisecond);

}  // namespace
