// Texture generator throughput: Mpixels/s of every op, shape and filter type drawn by
// programs at 256 x 256, on 1 and 8 threads (programs that must visit texels in order
// always run on one), and the time to build a set of 32 texture generators of 256 x 256.
// Programs on one thread are timed by its CPU time, on eight and the texture set by the
// wall clock.
#include <d3d9.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "services/memory_handler.h"
#include "app/window_handler.h"
#include "pack/project.h"
#include "pack/ref.h"
#include "platform/d3d9/test_seam.h"
#include "tests/support/windowless_present.h"
#include "texgen/texel_workers.h"
#include "texgen/texgen.h"
#include "tools/packwriter/pack_writer.h"

using namespace packwriter;

namespace {

// Wall-clock seconds, or the calling thread's CPU seconds: on one thread everything runs on
// the caller, so CPU time measures it apart from the other load on the machine.
bool g_cpu_clock = false;
// Only the difference of two readings means anything, and both must use the same clock, so
// g_cpu_clock may change only between measurements.
double now() {
  if (g_cpu_clock) {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
double seconds_per_run(F&& f) {
  // An untimed first run keeps one-off costs, such as first touches of memory, out of the average.
  f();
  int runs = 0;
  const double start = now();
  double elapsed = 0;
  do {
    f();
    ++runs;
    // Read after every whole run, so the average never includes part of one. Both limits must be
    // met: a run of 0.2 s passes 0.3 s after two but still gets a third, while one of 1 ms repeats
    // about 300 times.
    elapsed = now() - start;
  } while (elapsed < 0.3 || runs < 3);
  return elapsed / runs;
}

// Parameter blocks hold raw words, so a float is stored by its bit pattern. In the cases below
// bits(2) is the float 2.0, 0x40000000, while a plain 4 is the integer 4.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

struct ProgramCase {
  const char* name;
  const TexGenTypePrograms* programs;
  std::vector<uint32_t> block;  // one word per field (a vector takes three)
  // Counts fields, not words, so it can be smaller than block.size(): the bump filter has six
  // words but four fields, as its vector takes three.
  uint32_t count;
};

void bench_programs() {
  constexpr uint32_t size = 256;
  // The image is initialised once here and shared by all cases, so each run draws over what
  // earlier runs left in it.
  Bitmap image, layer;
  image.init(size, size, BITMAP_RGBA);
  layer.init(size, size, BITMAP_GREY);
  // A ramp from 0 to 96/97 that repeats every 97 values, so the displace and bump filters read a
  // source that varies instead of a constant.
  for (size_t i = 0; i < layer.value_count(); ++i) layer.pixels[i] = static_cast<float>(i % 97) / 97.0f;
  // A ref stands for the bitmap in a single 32-bit block word; the layer must stay alive while the
  // cases that use it run.
  const uint32_t layer_ref = ref_register(&layer);
  const float u8 = 1.0f / 255.0f;
  // Turns a coordinate from 0 to 255 into the bits of a float from 0 to 1: f(128) stores about
  // 0.502.
  auto f = [&](int b) { return bits(static_cast<float>(b) * u8); };
  const std::vector<ProgramCase> cases = {
      {"op glow", &g_texgen_op_programs[TEXGEN_OP_GLOW], {bits(2)}, 1},
      {"op noise (4 octaves)", &g_texgen_op_programs[TEXGEN_OP_NOISE], {bits(2), bits(2), 4, 7}, 4},
      {"op dots", &g_texgen_op_programs[TEXGEN_OP_DOTS], {bits(0.5f)}, 1},
      {"op gradient", &g_texgen_op_programs[TEXGEN_OP_GRADIENT], {0xFFFF0000, 0xFF0000FF, 0}, 3},
      {"op two colour", &g_texgen_op_programs[TEXGEN_OP_TWO_COLOUR], {f(40), f(40), f(200), f(200), 0xFFFF8000, 0xFF0080FF}, 6},
      {"op solid", &g_texgen_op_programs[TEXGEN_OP_SOLID], {}, 0},
      {"op cells (16 points)", &g_texgen_op_programs[TEXGEN_OP_CELLS], {16, 3, bits(0.5f), bits(2)}, 4},
      {"shape dot", &g_texgen_shape_programs[SHAPE_DOT], {f(128), f(128), 0, 0, 0, bits(0.5f), 0}, 7},
      {"shape rectangle", &g_texgen_shape_programs[SHAPE_RECTANGLE], {f(20), f(20), f(235), f(235), 0, bits(0.1f), 0}, 7},
      {"shape segment", &g_texgen_shape_programs[SHAPE_SEGMENT], {f(0), f(0), f(255), f(255), 0, bits(0.5f), 0}, 7},
      {"shape ring", &g_texgen_shape_programs[SHAPE_RING], {f(128), f(128), 0, 0, bits(0.3f), bits(0.2f), 0}, 7},
      {"shape capsule", &g_texgen_shape_programs[SHAPE_CAPSULE], {f(60), f(60), f(200), f(200), bits(0.1f), bits(0.1f), 0}, 7},
      {"filter displace", &g_texgen_filter_programs[FILTER_DISPLACE], {layer_ref, bits(0.1f), bits(0.1f)}, 3},
      {"filter power", &g_texgen_filter_programs[FILTER_POWER], {bits(2)}, 1},
      {"filter scale", &g_texgen_filter_programs[FILTER_SCALE], {bits(0.5f)}, 1},
      {"filter bump", &g_texgen_filter_programs[FILTER_BUMP], {layer_ref, bits(0.5f), bits(0.5f), bits(0.7f), bits(4), bits(0.5f)}, 4},
      {"filter edge band", &g_texgen_filter_programs[FILTER_EDGE_BAND], {bits(1), bits(0.2f), 15, f(20), f(20), f(235), f(235)}, 7},
      {"filter threshold", &g_texgen_filter_programs[FILTER_THRESHOLD], {0, bits(0.5f)}, 2},
  };
  std::printf("%-24s %12s %12s  %s\n", "program (256 x 256)", "1 thread", "8 threads", "");
  for (const ProgramCase& c : cases) {
    // Zeroed for each case, so words a case does not give read as 0 and nothing remains from the
    // previous case. The longest cases use seven words, 28 bytes, and a longer one must still fit
    // the block.
    uint8_t block[TEXGEN_PARAM_BLOCK_SIZE] = {};
    std::memcpy(block, c.block.data(), c.block.size() * 4);
    const TexGenTypePrograms& p = *c.programs;
    double mpix[2];
    // Pass 0 uses one thread and the CPU clock, pass 1 eight threads and the wall clock, since the
    // caller's CPU time would miss the work of other threads. Both settings must be in place
    // before the timing starts.
    for (int t = 0; t < 2; ++t) {
      set_texgen_thread_count(t == 0 ? 1 : 8);
      g_cpu_clock = t == 0;
      const double s = seconds_per_run([&] { image.run_programs(p.setup, p.pixel, block, c.count, p.kinds, p.bounds); });
      // One run draws 65,536 pixels, so 1 ms per run gives about 65.5 Mp/s.
      mpix[t] = double(size) * size / s * 1e-6;
    }
    // Marks the programs that stay on one thread, where the second column shows no gain from more
    // threads and differs from the first mainly by its clock.
    const bool shared = tex_program_is_texel_independent(*p.pixel);
    std::printf("%-24s %9.1f Mp/s %9.1f Mp/s  %s\n", c.name, mpix[0], mpix[1], shared ? "" : "(in raster order: one thread)");
  }
  // The blur is no program, but the heaviest per-texel loop a recipe can ask for.
  for (uint32_t box : {3u, 9u}) {
    double mpix[2];
    for (int t = 0; t < 2; ++t) {
      set_texgen_thread_count(t == 0 ? 1 : 8);
      g_cpu_clock = t == 0;
      // The blur works on the image itself, so each run blurs the result of the one before.
      mpix[t] = double(size) * size / seconds_per_run([&] { image.box_blur(box, box); }) * 1e-6;
    }
    // The temporary string lives until the end of the full expression, so its c_str() is valid
    // throughout the printf call.
    std::printf("%-24s %9.1f Mp/s %9.1f Mp/s\n", ("blur " + std::to_string(box) + " x " + std::to_string(box)).c_str(),
                mpix[0], mpix[1]);
  }
}

// Thirty-two recipes of eight kinds, four variations each.
ProductionDesc texture_set() {
  ProductionDesc desc;
  for (uint32_t i = 0; i < 32; ++i) {
    TexGenDesc t;
    t.width = 256;
    t.height = 256;
    // Starts at 1 and differs for every recipe, so the four variations of a kind that uses noise
    // or cells get different patterns.
    const uint32_t seed = i + 1;
    // The product is masked to 24 bits before the alpha is set to opaque: for i = 3, 0x1008040
    // becomes 0x008040 and the tint 0xFF008040.
    const uint32_t tint = 0xFF000000 | (0x402010 * (i + 1) & 0xFFFFFF);
    // These three ops are shared building blocks: each case copies the ones it needs into its
    // layers, some after adding filters.
    TexGenOpDesc noise = texgen_op(TEXGEN_OP_NOISE, BLEND_ALPHA, 0xFFFFFFFF, {real(2), real(2), word(4), word(seed)});
    TexGenOpDesc cells = texgen_op(TEXGEN_OP_CELLS, BLEND_ADD, tint, {word(12 + i % 8), word(seed), real(0.4f), real(2)});
    TexGenOpDesc two = texgen_op(TEXGEN_OP_TWO_COLOUR, BLEND_REPLACE, 0xFFFFFFFF,
                          {word(30), word(40), word(220), word(200), word(tint), word(0xFF2060C0)});
    switch (i % 8) {
      case 0:
        // Filters must be set before the next line, because the layer list takes copies and later
        // changes to cells would not reach it.
        cells.filters = {{FILTER_BLUR, {word(3), word(3)}}};
        t.layers = {{2, {noise, cells}}};
        break;
      case 1: {
        TexGenOpDesc shapes = texgen_op(TEXGEN_OP_SHAPES, BLEND_ALPHA, tint, {});
        for (uint32_t k = 0; k < 5; ++k) {
          // Five overlapping rings in a row, with first coordinates 40, 80, 120, 160 and 200.
          shapes.shapes.push_back({SHAPE_RING, {word(40 + 40 * k), word(128), none(), none(), real(0.1f), real(0.05f), word(0)}});
        }
        shapes.shapes.push_back({SHAPE_RECTANGLE, {word(20), word(20), word(235), word(235), none(), real(0.05f), word(0)}});
        t.layers = {{2, {texgen_op(TEXGEN_OP_GLOW, BLEND_ALPHA, tint, {real(1.5f)}), shapes}}};
        break;
      }
      case 2:
        t.layers = {{2, {texgen_op(TEXGEN_OP_GRADIENT, BLEND_REPLACE, 0xFFFFFFFF, {word(tint), word(0xFF000000), word(i & 1)}),
                         texgen_op(TEXGEN_OP_GLOW, BLEND_ADD, 0xFFFFFFFF, {real(2)}, {{FILTER_THRESHOLD, {word(0), real(0.3f)}}})}}};
        break;
      case 3:
        two.filters = {{FILTER_DISPLACE, {word(0), real(0.1f), real(0.1f)}}};
        // Two layers: the first makes the noise, and the second, chosen as the output, is the
        // two-colour op carrying the displace filter.
        t.layers = {{0, {texgen_op(TEXGEN_OP_NOISE, BLEND_REPLACE, 0xFFFFFFFF, {real(2), real(2), word(3), word(seed)})}}, {2, {two}}};
        t.output_layer = 1;
        break;
      case 4: {
        TexGenOpDesc solid = texgen_op(TEXGEN_OP_SOLID, BLEND_REPLACE, tint, {});
        // reals packs the vector's three components into one field, matching the four-field bump
        // case in bench_programs.
        solid.filters = {{FILTER_BUMP, {word(0), reals({0.5f, 0.5f, 0.7f}), real(4), real(0.7f)}}};
        t.layers = {{0, {texgen_op(TEXGEN_OP_CELLS, BLEND_REPLACE, 0xFFFFFFFF, {word(20), word(seed), real(0.5f), real(1)})}}, {2, {solid}}};
        t.output_layer = 1;
        t.detail_layer = 0;
        break;
      }
      case 5: {
        TexGenOpDesc band = texgen_op(TEXGEN_OP_SOLID, BLEND_ALPHA, 0xFFFFFFFF, {},
                               {{FILTER_EDGE_BAND, {real(1), real(0.1f), word(15), word(10), word(10), word(245), word(245)}}});
        t.layers = {{2, {two, band, texgen_op(TEXGEN_OP_TEXT, BLEND_ALPHA, 0xFFFFFFFF,
                                      {word(20), word(100), word(40), word(i & 3), text("Texture"), text("DejaVu Sans")})}}};
        break;
      }
      case 6:
        t.layers = {{2, {texgen_op(TEXGEN_OP_DOTS, BLEND_ALPHA, tint, {real(0.2f)}),
                         texgen_op(TEXGEN_OP_GLOW, BLEND_ALPHA, 0xFFFFFFFF, {real(1)}, {{FILTER_POWER, {real(2)}}})}}};
        break;
      default: {
        TexGenOpDesc group = texgen_op(TEXGEN_OP_GROUP, BLEND_ADD, tint, {}, {{FILTER_SCALE, {real(0.8f)}}});
        // The group receives its own copies of noise and cells, and its scale filter is attached
        // to the group, not to either op. cells also serves alone as layer 0, which supplies the
        // alpha.
        group.ops = {noise, cells};
        t.layers = {{0, {cells}}, {2, {two, group}}};
        t.output_layer = 1;
        t.alpha_layer = 0;
        break;
      }
    }
    desc.texgens.push_back(t);
  }
  return desc;
}

void bench_texture_set() {
  // The pack is written once, outside the timing, and must outlive all the loads, which read from
  // its memory.
  const std::vector<uint8_t> pack = write_production(texture_set());
  set_load_progress_hook([](float) {});
  for (uint32_t threads : {1u, 8u}) {
    set_texgen_thread_count(threads);
    // Wall-clock time: the device's own threads take part in creating the textures.
    g_cpu_clock = false;
    // Larger than any real load time, so the first run always replaces it. The minimum is kept
    // because other load on the machine can only lengthen a run.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      auto project = std::make_unique<Project>();
      // The global is set before loading and points to the project of the current run.
      g_active_project = project.get();
      const double start = now();
      load_project(project.get(), reinterpret_cast<const uint32_t*>(pack.data()), pack.size());
      // The time is taken before the table reset and the project's destruction, so teardown is not
      // counted.
      best = std::min(best, now() - start);
      // Drops the refs of this run, so the next load does not add to a table that still holds
      // them.
      ref_table_reset();
    }
    std::printf("32 textures of 256 x 256 on %u thread%s: %.0f ms (best of 3)\n", threads, threads == 1 ? "" : "s",
                best * 1e3);
  }
}

}  // namespace

// With the argument "set", only the texture set is built.
int main(int argc, char** argv) {
  const bool set_only = argc > 1 && std::string(argv[1]) == "set";
  // Memory handler first, then the device, then the benchmarks that use them; if either setup
  // fails, the program exits with 1 before measuring.
  if (!g_memory_handler.init()) return 1;
  const D3DPRESENT_PARAMETERS pp = d3d9_test::present_parameters({.depth = FALSE});
  if (platform::d3d9::testing::create_windowless_device(pp, &g_device) != D3D_OK) return 1;
  if (!set_only) bench_programs();
  bench_texture_set();
  return 0;
}
