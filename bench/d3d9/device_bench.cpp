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

#include "bench/d3d9/scenes.h"
#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/test_seam.h"

namespace {

using bench::SceneKind;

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

// Draws one warm-up frame, then frames for at least 0.4 s and three frames.
template <class Frame>
bench::TimedFrames run_frames(Frame&& frame) {
  frame();
  return bench::run_frames(frame, 0.4, now);
}

// Units of the scene per second, in millions (pixels, not samples, on a multisampled target).
double throughput(SceneKind kind, UINT w, UINT h) {
  const bench::Scene scene = bench::make_scene(kind, w, h);
  bench::DeviceScene device(scene);
  const auto [frames, elapsed] = run_frames([&] { device.frame(); });
  return scene.units_per_frame * frames / elapsed / 1e6;
}

// Milliseconds for 1,000 small draws with a render-state change between each, drawn.
double small_draws(UINT w, UINT h) {
  const bench::Scene scene = bench::make_scene(SceneKind::SmallDraws, w, h);
  bench::DeviceScene device(scene);
  const auto [frames, elapsed] = run_frames([&] { device.frame(); });
  // Present includes the resolve of the back buffer; measure it alone to subtract it.
  IDirect3DDevice9* d = bench::make_bench_device(w, h, 1);
  double p0 = now();
  for (int i = 0; i < frames; ++i) d->Present(nullptr, nullptr, nullptr, nullptr);
  double present = now() - p0;
  d->Release();
  return (elapsed - present) / frames * 1e3;
}

// Milliseconds per Present of a cleared back buffer.
double present_ms(UINT w, UINT h, DWORD samples) {
  IDirect3DDevice9* d = bench::make_bench_device(w, h, samples);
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
  // "avx2" their AVX2 copies (on a CPU with AVX-512), "general" the general path alone.
  if (argc > 3 && std::string(argv[3]) == "baseline") platform::d3d9::testing::force_baseline_pixel_path(true);
  if (argc > 3 && std::string(argv[3]) == "avx2") platform::d3d9::testing::force_avx2_pixel_path(true);
  if (argc > 3 && std::string(argv[3]) == "general") platform::d3d9::testing::force_general_pixel_path(true);
  for (auto& s : sizes) {
    if (argc > 1 && s[0] != 1024) continue;
    for (unsigned n : counts) {
      g_cpu_clock = n == 0;
      platform::testing::set_worker_threads(n == 0 ? 1 : n);
      if (argc > 2) {  // one measurement only, for profiling
        std::string what = argv[2];
        double v = what == "flat"        ? throughput(SceneKind::Flat, s[0], s[1])
                   : what == "bilinear"  ? throughput(SceneKind::Bilinear, s[0], s[1])
                   : what == "blended"   ? throughput(SceneKind::Blended, s[0], s[1])
                   : what == "blended4"  ? throughput(SceneKind::Blended4, s[0], s[1])
                   : what == "triangles" ? throughput(SceneKind::SmallTriangles, s[0], s[1])
                   : what == "ps11"      ? throughput(SceneKind::Ps11Quad, s[0], s[1])
                   : what == "present"   ? present_ms(s[0], s[1], 1)
                   : what == "present4"  ? present_ms(s[0], s[1], 4)
                                         : small_draws(s[0], s[1]);
        std::printf("%s %.3f\n", what.c_str(), v);
        continue;
      }
      double flat = throughput(SceneKind::Flat, s[0], s[1]);
      double bilinear = throughput(SceneKind::Bilinear, s[0], s[1]);
      double blended = throughput(SceneKind::Blended, s[0], s[1]);
      double blended4 = throughput(SceneKind::Blended4, s[0], s[1]);
      double tris = throughput(SceneKind::SmallTriangles, s[0], s[1]);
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
