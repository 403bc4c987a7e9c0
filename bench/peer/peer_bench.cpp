// The device against Mesa's llvmpipe on the device benchmark's scenes: for each size, thread
// count and scene, timed runs of the device and of llvmpipe alternate in this one process
// (so both see the same machine load); prints the medians of both and their ratio.
//
//   bench_peer [rounds] [threads,...] [scene name substring]
// Defaults: 5 rounds, 1 and 8 threads, every scene, at 640 x 480 and 1024 x 768.
// QV_COMPILED_SHADERS=0 in the environment measures the device with its pixel programs
// interpreted instead of compiled.
#include <platform/testing.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/d3d9/scenes.h"
#include "bench/peer/gl_scene.h"
#include "platform/d3d9/jit/routine_switch.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Millions of the scene's units per second over frames for at least 0.25 s and three frames.
template <class Frame>
double timed(const bench::Scene& scene, Frame&& frame) {
  const auto [frames, elapsed] = bench::run_frames(frame, 0.25, now);
  return scene.units_per_frame * frames / elapsed / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double load_average() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<unsigned> thread_counts = {1, 8};
  if (argc > 2) {
    thread_counts.clear();
    std::stringstream list(argv[2]);
    for (std::string item; std::getline(list, item, ',');) thread_counts.push_back(unsigned(std::atoi(item.c_str())));
  }
  const std::string only = argc > 3 ? argv[3] : "";
  const char* compiled = std::getenv("QV_COMPILED_SHADERS");
  if (compiled && std::string(compiled) == "0") platform::d3d9::jit::testing::set_compiled_routines(false);
  const UINT sizes[2][2] = {{640, 480}, {1024, 768}};

  std::printf("device against llvmpipe, medians of %d alternating runs, load average %.1f at start\n", rounds,
              load_average());
  bool named = false;
  for (auto& size : sizes) {
    for (unsigned threads : thread_counts) {
      platform::testing::set_worker_threads(threads);
      bench::GlContext gl_context(threads);
      if (!named) {
        std::printf("peer: %s\n", gl_context.renderer().c_str());
        std::printf("%-10s %-8s %-18s %-8s %12s %12s %8s\n", "size", "threads", "scene", "unit", "device", "llvmpipe",
                    "ratio");
        named = true;
      }
      for (bench::SceneKind kind : bench::kSceneKinds) {
        const bench::Scene scene = bench::make_scene(kind, size[0], size[1]);
        if (!only.empty() && std::string(scene.name).find(only) == std::string::npos) continue;
        bench::DeviceScene device(scene);
        bench::GlScene gl(scene);
        device.frame();  // warm-up: first use of every state
        gl.frame();
        std::vector<double> ours, theirs;
        for (int r = 0; r < rounds; ++r) {
          ours.push_back(timed(scene, [&] { device.frame(); }));
          theirs.push_back(timed(scene, [&] { gl.frame(); }));
        }
        const double a = median(ours), b = median(theirs);
        char dims[32];
        std::snprintf(dims, sizeof dims, "%ux%u", size[0], size[1]);
        std::printf("%-10s %-8u %-18s %-8s %12.3f %12.3f %8.2f\n", dims, threads, scene.name, scene.unit, a, b, a / b);
        std::fflush(stdout);
      }
    }
  }
  std::printf("load average %.1f at end\n", load_average());
  return 0;
}
