// The timeline's per-frame work on one thread: main timelines of 2,000 active effects,
// each with 32 tracks of four keys and 8 noise modulators, loaded from a pack as the
// player loads it, played at a time that moves every frame. Sprites without a texture
// (their render only walks children) time the update pass alone and the whole run;
// cameras, lights and shader vectors time a run whose renders fill the render context.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pack/pack_alloc.h"
#include "pack/project.h"
#include "math/constant_vectors.h"
#include "pack/ref.h"
#include "render/render_context.h"
#include "timeline/effect.h"
#include "timeline/effect_list.h"
#include "tools/packwriter/pack_writer.h"

namespace {

using namespace packwriter;

constexpr int EFFECTS = 2000, TRACKS = 32, MODULATORS = 8;
// Where two-channel tracks fit in the sprite's float fields: the colour from 4 and the
// position, scale and angle from 44.
constexpr uint32_t FLOAT_OFFSETS[] = {4, 8, 12, 44, 48, 52, 56};

void animate(EffectDesc& e, int n);

EffectDesc animated_sprite(int n) {
  EffectDesc e;
  e.type = 9;
  e.params = {word(0), reals({1, 1, 1, 1}), word(1), word(0), word(0), real(0), word(0), word(0),
              real(0), real(0), real(1), real(1), real(0)};
  animate(e, n);
  return e;
}

// Tracks and modulators all over bytes 4 to 11, floats in each of the three types.
EffectDesc animated_state_effect(int n) {
  EffectDesc e;
  switch (n % 3) {
    case 0:
      e.type = 4;
      e.params = {reals({0, 3, 7}), reals({0, 0, 0}), real(1.0f), real(1.33f)};
      break;
    case 1:
      e.type = 5;
      e.params = {reals({4, 4, 4}), reals({0, 0, 0}), reals({1, 1, 1, 1}), real(50), real(1), word(n % 3)};
      break;
    default:
      e.type = 43;
      e.params = {word(n % 8), reals({0, 0, 0, 0})};
      break;
  }
  animate(e, n);
  for (CurveDesc& c : e.tracks) c.target_offset = 4;
  for (ModulatorDesc& m : e.modulators) m.target_offset = 4, m.target_mask = 0x3;
  return e;
}

void animate(EffectDesc& e, int n) {
  e.start = 0;
  e.end = 1000;
  for (int k = 0; k < TRACKS; ++k) {
    CurveDesc c;
    c.dimension = 1 + k % 2;
    c.target_offset = FLOAT_OFFSETS[k % 7];
    c.after_end_mode = 2 + k % 4;  // repeat, ping-pong, repeat with offset, extrapolate
    const uint32_t types[] = {0, 3, 0, 4};
    for (int key = 0; key < 4; ++key) {
      CurveKeyDesc s;
      s.time = static_cast<float>(key) * (0.5f + 0.01f * static_cast<float>(k));
      s.type = types[(key + k) % 4];
      s.tension = 0.1f;
      s.values.assign(c.dimension, 0.25f * static_cast<float>(key + n % 7));
      c.keys.push_back(s);
    }
    e.tracks.push_back(c);
  }
  for (int m = 0; m < MODULATORS; ++m) {
    const uint32_t seed = static_cast<uint32_t>(n * MODULATORS + m);
    e.modulators.push_back(ModulatorDesc{0x1Fu, seed, 2.0f, 2.0f, 3, 44});
  }
}

struct Timeline {
  std::unique_ptr<Project> project = std::make_unique<Project>();
  std::vector<uint8_t> pack;

  explicit Timeline(EffectDesc (*make)(int)) {
    ProductionDesc desc;
    for (int n = 0; n < EFFECTS; ++n) desc.main_timeline.push_back(make(n));
    pack = write_production(desc);
    set_load_progress_hook([](float) {});
    load_project(project.get(), reinterpret_cast<const uint32_t*>(pack.data()), pack.size());
  }
};

// One loaded timeline at a time: each holds a few hundred megabytes.
EffectList& timeline_of(EffectDesc (*make)(int)) {
  static std::unique_ptr<Timeline> loaded;
  static EffectDesc (*loaded_make)(int) = nullptr;
  if (make != loaded_make) {
    loaded.reset();
    pack_release_allocations();
    ref_table_reset();
    loaded = std::make_unique<Timeline>(make);
    loaded_make = make;
  }
  return loaded->project->main_timeline;
}

void run_frames(benchmark::State& state, EffectList& list) {
  RenderContext ctx;
  float t = 0.0f;
  for (auto _ : state) {
    ctx.reset();
    list.run(&ctx, t, 0.016f);
    t += 0.016f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EFFECTS);
}

void BM_UpdatePass(benchmark::State& state) {
  EffectList& list = timeline_of(animated_sprite);
  float t = 0.0f;
  for (auto _ : state) {
    for (uint32_t i = 0; i < list.count; ++i) {
      Effect* e = list.items[i];
      if (e->active_at(t)) e->update(t - e->start, 0.016f);
    }
    t += 0.016f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EFFECTS);
}
BENCHMARK(BM_UpdatePass)->Unit(benchmark::kMillisecond);

void BM_Run(benchmark::State& state) { run_frames(state, timeline_of(animated_sprite)); }
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond);

void BM_RunStateEffects(benchmark::State& state) {
  // Cameras look with the up axis the entry point sets.
  g_axis_y = Vector3(0, 1, 0);
  g_axis_z = Vector3(0, 0, 1);
  run_frames(state, timeline_of(animated_state_effect));
}
BENCHMARK(BM_RunStateEffects)->Unit(benchmark::kMillisecond);

}  // namespace
