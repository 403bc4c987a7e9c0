// The timeline's per-frame work: a main timeline of 2,000 active sprites (without a
// texture, so their render only walks children), each with 32 tracks of four keys and
// 8 noise modulators, loaded from a pack as the player loads it. Times the update pass
// alone and the whole run (update, render and post-render) on one thread, at a time that
// moves every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pack/pack_alloc.h"
#include "pack/project.h"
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

EffectSpec animated_sprite(int n) {
  EffectSpec e;
  e.type = 9;
  e.params = {word(0), reals({1, 1, 1, 1}), word(1), word(0), word(0), real(0), word(0), word(0),
              real(0), real(0), real(1), real(1), real(0)};
  e.start = 0;
  e.end = 1000;
  for (int k = 0; k < TRACKS; ++k) {
    CurveSpec c;
    c.dimension = 1 + k % 2;
    c.target_offset = FLOAT_OFFSETS[k % 7];
    c.after_end_mode = 2 + k % 4;  // repeat, ping-pong, repeat with offset, extrapolate
    const uint32_t types[] = {0, 3, 0, 4};
    for (int key = 0; key < 4; ++key) {
      CurveKeySpec s;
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
    e.modulators.push_back(ModulatorSpec{0x1Fu, seed, 2.0f, 2.0f, 3, 44});
  }
  return e;
}

struct Timeline {
  std::unique_ptr<Project> project = std::make_unique<Project>();
  std::vector<uint8_t> pack;

  Timeline() {
    ProductionSpec spec;
    for (int n = 0; n < EFFECTS; ++n) spec.main_timeline.push_back(animated_sprite(n));
    pack = write_production(spec);
    set_load_progress_hook([](float) {});
    load_project(project.get(), reinterpret_cast<const uint32_t*>(pack.data()), pack.size());
  }
};

Timeline& timeline() {
  static Timeline t;
  return t;
}

void BM_UpdatePass(benchmark::State& state) {
  EffectList& list = timeline().project->main_timeline;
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

void BM_Run(benchmark::State& state) {
  EffectList& list = timeline().project->main_timeline;
  RenderContext ctx;
  ctx.reset();
  float t = 0.0f;
  for (auto _ : state) {
    list.run(&ctx, t, 0.016f);
    t += 0.016f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EFFECTS);
}
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond);

}  // namespace
