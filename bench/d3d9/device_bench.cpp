// Throughput of the software Direct3D 9 device: full-screen quads in three pixel paths (the
// blended one also on four samples), many small triangles, many small draws with a state change
// between each, and Present with one and four samples per pixel, at two resolutions and several
// worker-thread counts. Prints one table.
#include <d3d9.h>
#include <platform/testing.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/test_seam.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Wall-clock seconds, or the process's CPU seconds: with one worker thread everything runs
// on the calling thread, so CPU time measures it without the other load on the machine.
bool g_cpu_clock = false;
double now() {
  if (g_cpu_clock) {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Draws one warm-up frame, then frames for at least 0.4 s and three frames; returns how
// many were timed and the seconds they took.
struct TimedFrames {
  int frames;
  double elapsed;
};
template <class Frame>
TimedFrames run_frames(Frame&& frame) {
  frame();
  int frames = 0;
  double start = now(), elapsed = 0;
  do {
    frame();
    ++frames;
    elapsed = now() - start;
  } while (elapsed < 0.4 || frames < 3);
  return {frames, elapsed};
}

// Samples 1 or 2..4 (non-maskable quality levels). Presented frames are handed over
// without the copy a windowless device keeps for tests, as with the player's window.
IDirect3DDevice9* make_device(UINT w, UINT h, DWORD samples = 1) {
  D3DPRESENT_PARAMETERS p{};
  if (samples > 1) {
    p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    p.MultiSampleQuality = samples;
  }
  p.BackBufferWidth = w;
  p.BackBufferHeight = h;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* d = nullptr;
  platform::d3d9::testing::create_windowless_device(p, &d);
  platform::d3d9::testing::keep_presented_frames(d, false);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetFVF(kFvf);
  return d;
}

IDirect3DTexture9* make_texture(IDirect3DDevice9* d) {
  IDirect3DTexture9* t = nullptr;
  d->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  uint32_t* p = static_cast<uint32_t*>(lr.pBits);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) p[y * 256 + x] = 0x80000000u | uint32_t(x << 16) | uint32_t(y << 8) | uint32_t(x ^ y);
  t->UnlockRect(0);
  return t;
}

enum class QuadPath { Flat, Bilinear, BlendedDepth };

// Mpixels/s of full-screen quads (pixels, not samples, on a multisampled target).
double quads(UINT w, UINT h, QuadPath path, DWORD samples = 1) {
  IDirect3DDevice9* d = make_device(w, h, samples);
  IDirect3DTexture9* t = make_texture(d);
  if (path == QuadPath::Flat) {
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
  } else {
    d->SetTexture(0, t);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetRenderState(D3DRS_ZENABLE, path == QuadPath::BlendedDepth ? TRUE : FALSE);
    if (path == QuadPath::BlendedDepth) {
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
  }
  const int kQuads = 20;
  auto frame = [&] {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    for (int i = 0; i < kQuads; ++i) {
      float z = 0.9f - 0.04f * float(i);  // each quad in front of the last: depth passes and writes
      float fw = float(w), fh = float(h);
      Vertex v[4] = {{-0.5f, -0.5f, z, 1, 0xC0FFFFFF, 0, 0},
                     {fw - 0.5f, -0.5f, z, 1, 0xC0FFFFFF, 3, 0},
                     {-0.5f, fh - 0.5f, z, 1, 0xC0FFFFFF, 0, 2},
                     {fw - 0.5f, fh - 0.5f, z, 1, 0xC0FFFFFF, 3, 2}};
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  };
  const auto [frames, elapsed] = run_frames(frame);
  t->Release();
  d->Release();
  return double(w) * h * kQuads * frames / elapsed / 1e6;
}

// Million triangles/s for 10,000 small vertex-coloured triangles per frame.
double small_triangles(UINT w, UINT h) {
  IDirect3DDevice9* d = make_device(w, h);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const int kTriangles = 10000;
  std::vector<Vertex> v(kTriangles * 3);
  uint32_t seed = 7;
  for (int i = 0; i < kTriangles; ++i) {
    seed = seed * 1664525u + 1013904223u;
    float x = float(seed % (w - 8)), y = float((seed >> 12) % (h - 8));
    DWORD c = 0xFF000000u | (seed & 0xFFFFFF);
    v[i * 3 + 0] = {x, y, 0.5f, 1, c, 0, 0};
    v[i * 3 + 1] = {x + 6, y + 1, 0.5f, 1, c ^ 0xFF, 0, 0};
    v[i * 3 + 2] = {x + 2, y + 5, 0.5f, 1, c ^ 0xFF00, 0, 0};
  }
  auto frame = [&] {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kTriangles, v.data(), sizeof(Vertex));
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  };
  const auto [frames, elapsed] = run_frames(frame);
  d->Release();
  return double(kTriangles) * frames / elapsed / 1e6;
}

// Milliseconds for 1,000 small draws with a render-state change between each, drawn.
double small_draws(UINT w, UINT h) {
  IDirect3DDevice9* d = make_device(w, h);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  auto frame = [&] {
    d->BeginScene();
    for (int i = 0; i < 1000; ++i) {
      d->SetRenderState(D3DRS_ZFUNC, (i & 1) ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
      float x = float((i * 37) % (w - 16)), y = float((i * 53) % (h - 16));
      Vertex v[3] = {{x, y, 0.5f, 1, 0xFF808080, 0, 0},
                     {x + 12, y + 2, 0.5f, 1, 0xFF408080, 0, 0},
                     {x + 3, y + 10, 0.5f, 1, 0xFF804080, 0, 0}};
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex));
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  };
  const auto [frames, elapsed] = run_frames(frame);
  // Present includes the resolve of the back buffer; measure it alone to subtract it.
  double p0 = now();
  for (int i = 0; i < frames; ++i) d->Present(nullptr, nullptr, nullptr, nullptr);
  double present = now() - p0;
  d->Release();
  return (elapsed - present) / frames * 1e3;
}

// Milliseconds per Present of a cleared back buffer.
double present_ms(UINT w, UINT h, DWORD samples) {
  IDirect3DDevice9* d = make_device(w, h, samples);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0);
  const auto [frames, elapsed] = run_frames([&] { d->Present(nullptr, nullptr, nullptr, nullptr); });
  d->Release();
  return elapsed / frames * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned all = std::thread::hardware_concurrency();
  double load[3] = {0, 0, 0};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = 0;
    std::fclose(f);
  }
  std::printf("software Direct3D 9 device, %u hardware threads, load average %.1f at start\n", all, load[0]);
  std::printf("\"1 (cpu)\": one thread timed by process CPU time instead of wall time\n");
  std::printf("%-10s %-8s %12s %14s %20s %22s %16s %18s %16s %16s\n", "size", "threads", "flat Mpx/s", "bilinear Mpx/s",
              "tex+blend+z Mpx/s", "4x tex+blend+z Mpx/s", "small tri Mtri/s", "1000 draws ms", "present 1x ms", "present 4x ms");
  const UINT sizes[2][2] = {{640, 480}, {1024, 768}};
  // Thread counts; 0 stands for one thread timed by CPU time.
  std::vector<unsigned> counts = {0, 1, 2, 4, 8};
  if (all != 1 && all != 2 && all != 4 && all != 8) counts.push_back(all);
  // An argument picks one thread count at 1024 x 768 only (for profiling).
  if (argc > 1) counts = {unsigned(std::atoi(argv[1]))};
  // A third argument "baseline" times the baseline copies of the specialised pixel paths,
  // "general" the general path alone.
  if (argc > 3 && std::string(argv[3]) == "baseline") platform::d3d9::testing::force_baseline_pixel_path(true);
  if (argc > 3 && std::string(argv[3]) == "general") platform::d3d9::testing::force_general_pixel_path(true);
  for (auto& s : sizes) {
    if (argc > 1 && s[0] != 1024) continue;
    for (unsigned n : counts) {
      g_cpu_clock = n == 0;
      platform::testing::set_worker_threads(n == 0 ? 1 : n);
      if (argc > 2) {  // one measurement only, for profiling
        std::string what = argv[2];
        double v = what == "flat"        ? quads(s[0], s[1], QuadPath::Flat)
                   : what == "bilinear"  ? quads(s[0], s[1], QuadPath::Bilinear)
                   : what == "blended"   ? quads(s[0], s[1], QuadPath::BlendedDepth)
                   : what == "blended4"  ? quads(s[0], s[1], QuadPath::BlendedDepth, 4)
                   : what == "triangles" ? small_triangles(s[0], s[1])
                   : what == "present"   ? present_ms(s[0], s[1], 1)
                   : what == "present4"  ? present_ms(s[0], s[1], 4)
                                         : small_draws(s[0], s[1]);
        std::printf("%s %.3f\n", what.c_str(), v);
        continue;
      }
      double flat = quads(s[0], s[1], QuadPath::Flat);
      double bilinear = quads(s[0], s[1], QuadPath::Bilinear);
      double blended = quads(s[0], s[1], QuadPath::BlendedDepth);
      double blended4 = quads(s[0], s[1], QuadPath::BlendedDepth, 4);
      double tris = small_triangles(s[0], s[1]);
      double draws = small_draws(s[0], s[1]);
      double present1 = present_ms(s[0], s[1], 1), present4 = present_ms(s[0], s[1], 4);
      char size[32];
      std::snprintf(size, sizeof size, "%ux%u", s[0], s[1]);
      char threads[16];
      std::snprintf(threads, sizeof threads, n == 0 ? "1 (cpu)" : "%u", n);
      std::printf("%-10s %-8s %12.1f %14.1f %20.1f %22.1f %16.2f %18.3f %16.3f %16.3f\n", size, threads, flat,
                  bilinear, blended, blended4, tris, draws, present1, present4);
      std::fflush(stdout);
    }
  }
  return 0;
}
