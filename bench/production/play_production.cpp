// Plays the embedded production headless on the virtual clock, every frame of the timeline
// at a fixed frame rate, and prints where the time goes: loading by record kind, frame
// times, the slowest moments and the memory it takes. Chosen frames can be written as PNG.
//
//   bench_production [--size 640x480|800x600|1024x768] [--aa 0-3] [--threads N] [--fps F]
//                    [--png DIR] [--at SECONDS,SECONDS,...]
//
// The setup window is answered the way a user would answer it, so the run is the player's
// own start-up, load and main loop.
#include <windows.h>
#include <bass.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/loading_bar.h"
#include "app/main_loop.h"
#include "services/memory_handler.h"
#include "app/music.h"
#include "app/window_handler.h"
#include "math/constant_vectors.h"
#include "pack/project.h"
#include "platform/d3d9/jit/routine_cache.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "scene/scene_load_observer.h"
#include "tests/support/png_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::InputEvent;

struct Options {
  int resolution = 0;  // index in the setup window's list
  int antialiasing = 0;
  unsigned threads = 0;
  double fps = 60.0;
  std::string png_dir;
  std::vector<double> png_times;
};

[[noreturn]] void usage(const char* what) {
  std::fprintf(stderr,
               "bench_production: bad argument near '%s'\n"
               "usage: bench_production [--size 640x480|800x600|1024x768] [--aa 0-3] [--threads N] [--fps F]\n"
               "                        [--png DIR] [--at SECONDS,SECONDS,...]\n",
               what);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) usage(argv[i]);
    const std::string v = argv[++i];
    if (a == "--size") {
      const char* sizes[] = {"640x480", "800x600", "1024x768"};
      o.resolution = -1;
      for (int s = 0; s < 3; ++s)
        if (v == sizes[s]) o.resolution = s;
      if (o.resolution < 0) usage(v.c_str());
    } else if (a == "--aa") {
      o.antialiasing = std::atoi(v.c_str());
      if (o.antialiasing < 0 || o.antialiasing > 3) usage(v.c_str());
    } else if (a == "--threads") {
      o.threads = static_cast<unsigned>(std::atoi(v.c_str()));
    } else if (a == "--fps") {
      o.fps = std::atof(v.c_str());
      if (!(o.fps >= 1.0 && o.fps <= 1000.0)) usage(v.c_str());
    } else if (a == "--png") {
      o.png_dir = v;
    } else if (a == "--at") {
      for (const char* p = v.c_str(); *p;) {
        char* end = nullptr;
        o.png_times.push_back(std::strtod(p, &end));
        if (end == p) usage(v.c_str());
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      usage(a.c_str());
    }
  }
  return o;
}

// The setup window's answers, as the shell tests click them.
std::vector<InputEvent> setup_script(const Options& o) {
  auto click = [](int x, int y) { return InputEvent{InputEvent::Kind::Click, 0, 0, "setup", x, y}; };
  std::vector<InputEvent> events = {click(190, 60), click(190, 50 + 22 + o.resolution * 15 + 7),
                                    click(190, 110), click(190, 100 - 61 + o.antialiasing * 15 + 7), click(45, 150)};
  return events;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Where loading spends its time: each loading-bar step closes the stretch since the one
// before, and the project's header counts say which kind of record that stretch loaded.
// Scene loads also mark their meshes and their bake, which are counted apart.
struct LoadTimes {
  Clock::time_point last;
  uint32_t step = 0;
  double texgens = 0, stored = 0, meshes = 0, bake = 0, rest = 0;
  Clock::time_point stage_start;
  double staged = 0;  // time in marked stages since the last step

  void stage(SceneLoadStage stage, bool starts) {
    if (starts) {
      stage_start = Clock::now();
      return;
    }
    const double spent = seconds_since(stage_start);
    (stage == SceneLoadStage::Meshes ? meshes : bake) += spent;
    staged += spent;
  }

  void record(float p) {
    const double spent = seconds_since(last) - staged;
    staged = 0;
    const Project& project = g_project;
    // The steps in load order: one at the start, one after each render target, generated
    // and stored texture, one before each material, one after each scene, one for each
    // placeholder and one before each music record, and the last at 1.
    uint32_t s = step++;
    const uint32_t after_targets = 1 + project.render_target_count;
    const uint32_t after_texgens = after_targets + project.texgen_count;
    const uint32_t after_stored = after_texgens + project.stored_texture_count;
    if (s >= after_targets && s < after_texgens) {
      texgens += spent;
    } else if (s >= after_texgens && s < after_stored) {
      stored += spent;
    } else {
      rest += spent;
    }
    show_load_progress(p);
    last = Clock::now();
  }
};
LoadTimes g_load;

struct Frame {
  double timeline_seconds;
  double milliseconds;
  uint64_t routines;  // pixel routines compiled by the end of the frame
};

struct Playback {
  Options options;
  bool playing = false;
  Clock::time_point last_present;
  std::vector<Frame> frames;
  std::vector<long> resident;
  size_t next_png = 0;
};
Playback g_playback;
uint64_t g_routines_at_start = 0;

void on_present(const uint32_t* pixels, uint32_t width, uint32_t height) {
  Playback& p = g_playback;
  if (!p.playing) return;
  const double ms = seconds_since(p.last_present) * 1000.0;
  const double t = static_cast<double>(g_time_offset) + static_cast<double>(g_last_music_time);
  p.frames.push_back({t, ms, platform::d3d9::jit::testing::routine_compilations().routines});
  if (p.frames.size() % 60 == 0) p.resident.push_back(resident_kib());
  while (p.next_png < p.options.png_times.size() && t + 0.5 / p.options.fps >= p.options.png_times[p.next_png]) {
    char name[64];
    std::snprintf(name, sizeof(name), "/frame_%07.3f.png", p.options.png_times[p.next_png]);
    std::vector<uint32_t> rgb(pixels, pixels + size_t{width} * height);
    if (!write_png(p.options.png_dir + name, rgb, static_cast<int>(width), static_cast<int>(height))) {
      std::fprintf(stderr, "cannot write %s%s\n", p.options.png_dir.c_str(), name);
    }
    ++p.next_png;
  }
  p.last_present = Clock::now();
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

void report(const Options& o, double load_seconds) {
  const char* aa[] = {"none", "2x", "3x", "4x"};
  const unsigned threads = o.threads ? o.threads : static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%ux%u, antialiasing %s, %u device threads%s, %.0f frames per second of timeline\n", g_screen_width,
              g_screen_height, aa[o.antialiasing], threads, o.threads ? "" : " (one per core)", o.fps);
  std::printf("start-up to the first frame: %.3f s\n", load_seconds);
  std::printf("  texture generators %.3f s, stored textures %.3f s, meshes %.3f s, bake %.3f s, the rest %.3f s\n",
              g_load.texgens, g_load.stored, g_load.meshes, g_load.bake, g_load.rest);

  const std::vector<Frame>& frames = g_playback.frames;
  std::vector<double> ms;
  for (const Frame& f : frames) ms.push_back(f.milliseconds);
  std::printf("frames: %zu, median %.2f ms, 95th percentile %.2f ms, maximum %.2f ms\n", frames.size(),
              percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0));

  // The slowest seconds of the timeline, by their mean frame time.
  struct Window {
    int second;
    double total = 0;
    int count = 0;
  };
  std::vector<Window> windows;
  for (const Frame& f : frames) {
    int s = static_cast<int>(std::floor(f.timeline_seconds));
    if (windows.empty() || windows.back().second != s) windows.push_back({s});
    windows.back().total += f.milliseconds;
    ++windows.back().count;
  }
  std::sort(windows.begin(), windows.end(),
            [](const Window& a, const Window& b) { return a.total / a.count > b.total / b.count; });
  std::printf("slowest moments:");
  for (size_t i = 0; i < std::min<size_t>(5, windows.size()); ++i) {
    std::printf(" %d-%d s %.2f ms%s", windows[i].second, windows[i].second + 1, windows[i].total / windows[i].count,
                i + 1 < std::min<size_t>(5, windows.size()) ? "," : "");
  }
  std::printf("\n");

  // Pixel routines are compiled at a state's first use: how many, what they cost, and the
  // frames that paid for them.
  const auto compiled = platform::d3d9::jit::testing::routine_compilations();
  int paying = 0;
  double last_paid = -1;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].routines != (i ? frames[i - 1].routines : g_routines_at_start)) {
      ++paying;
      last_paid = frames[i].timeline_seconds;
    }
  std::printf("pixel routines compiled: %llu, %.1f us each; %llu before playback, %d frames compiled some (the last at %.2f s)\n",
              static_cast<unsigned long long>(compiled.routines),
              compiled.routines ? double(compiled.nanoseconds) * 1e-3 / double(compiled.routines) : 0.0,
              static_cast<unsigned long long>(g_routines_at_start), paying, last_paid);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const std::vector<long>& r = g_playback.resident;
  const long growth = r.size() >= 2 ? r.back() - r[r.size() / 10] : 0;
  std::printf("peak resident memory %.1f MiB; resident change during playback (after its first tenth) %+ld KiB\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0, growth);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  g_playback.options = options;
  std::sort(g_playback.options.png_times.begin(), g_playback.options.png_times.end());

  platform::testing::force_headless(true);
  platform::testing::set_worker_threads(options.threads);
  platform::testing::set_input_script(setup_script(options));
  platform::testing::use_virtual_clock(1.0 / options.fps);
  platform::testing::set_frame_capture(on_present);
  setenv("SDL_AUDIODRIVER", "qv-no-sound-device", 1);

  const Clock::time_point start = Clock::now();
  g_vec_zero = Vector3(0.0f, 0.0f, 0.0f);
  g_axis_x = Vector3(1.0f, 0.0f, 0.0f);
  g_axis_y = Vector3(0.0f, 1.0f, 0.0f);
  g_axis_z = Vector3(0.0f, 0.0f, 1.0f);
  if (!g_memory_handler.init() || !g_window_handler.init(640, 480, platform::module_instance())) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  music_init(g_main_window);
  g_load.last = Clock::now();
  set_load_progress_hook([](float p) { g_load.record(p); });
  set_scene_load_observer([](SceneLoadStage stage, bool starts) { g_load.stage(stage, starts); });
  load_project(&g_project, g_pack_sizes);
  music_play();
  const double load_seconds = seconds_since(start);

  // The figures' own storage is taken and touched now, so that keeping them adds nothing
  // to the resident memory that playback is measured by.
  const double music_seconds = BASS_ChannelBytes2Seconds(g_music_stream, BASS_StreamGetLength(g_music_stream));
  const size_t expected_frames = static_cast<size_t>((std::max(music_seconds, 0.0) + 2.0) * options.fps);
  g_playback.frames.resize(expected_frames);
  g_playback.frames.clear();
  g_playback.resident.resize(expected_frames / 60 + 1);
  g_playback.resident.clear();
  g_routines_at_start = platform::d3d9::jit::testing::routine_compilations().routines;
  g_playback.playing = true;
  g_playback.last_present = Clock::now();
  run_message_loop();
  report(options, load_seconds);

  music_stop();
  music_shutdown();
  g_window_handler.shutdown();
  g_memory_handler.release();
  return 0;
}
