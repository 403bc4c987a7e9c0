#include "timeline/effect.h"

#include <cstddef>

// The header is read from parent on, a modulator's six pack fields from its start.
static_assert(offsetof(EffectRecord, modulator_count) - offsetof(EffectRecord, parent) == 24);
static_assert(offsetof(EffectModulator, target_offset) == 20);

// Effects are made in zero-filled blocks; the counts are set all the same.
Effect::Effect() {
  parent = 0;
  start = end = 0.0f;
  track_mask = modulator_mask = 0;
  track_count = modulator_count = 0;
  child_count = 0;
  tracks = nullptr;
  modulators = nullptr;
  param_bytes = 0;
  type = 0;
}

void Effect::update(float t, float dt) {
  std::memcpy(params, base_params, param_bytes);
  for (uint32_t k = 0; k < track_count; ++k) {
    // The next track's keys while this one is evaluated: each track's block is a miss.
    if (k + 1 < track_count) __builtin_prefetch(tracks[k + 1].keys);
    Curve& track = tracks[k];
    const float* v = track.evaluate(t);
    if (track.dimension) std::memcpy(params + track.target_offset, v, track.dimension * sizeof(float));
  }
  for (uint32_t k = 0; k < modulator_count; ++k) modulators[k].apply(params, t);
  for (uint32_t i = 0; i < child_count; ++i) {
    Effect* child = children[i];
    if (child->active_at(t)) child->update(t - child->start, dt);
  }
}

void Effect::render(RenderContext* ctx, float t, float dt) {
  for (uint32_t i = 0; i < child_count; ++i) {
    Effect* child = children[i];
    if (child->active_at(t)) child->render(ctx, t - child->start, dt);
  }
}

void Effect::post_render(RenderContext* ctx, float t, float dt) {
  for (uint32_t i = 0; i < child_count; ++i) {
    Effect* child = children[i];
    if (child->active_at(t)) child->post_render(ctx, t - child->start, dt);
  }
}
