// Effect lists: the top-level effects of a timeline in load order, and the two-pass run
// that plays them.
#pragma once

#include <cstdint>

class Effect;
struct RenderContext;

constexpr uint32_t EFFECT_LIST_CAPACITY = 16384;

struct EffectList {
  uint32_t count;
  Effect* items[EFFECT_LIST_CAPACITY];

  // Reads the number of effects (of every depth) and loads each.
  void load();
  Effect* load_effect();

  // Plays the list at list time `time`: every active effect updates, then each active
  // effect renders and at once post-renders, in list order.
  void run(RenderContext* ctx, float time, float dt);
};
