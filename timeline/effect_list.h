// Effect lists: the top-level effects of a timeline in load order.
#pragma once

#include <cstdint>

struct Effect;

constexpr uint32_t EFFECT_LIST_CAPACITY = 16384;

struct EffectList {
  uint32_t count;
  Effect* items[EFFECT_LIST_CAPACITY];

  // Reads the number of effects (of every depth) and loads each.
  void load();
  Effect* load_effect();
};

// Constructs the effect of a type code and reads its parameter block.
Effect* create_effect(uint32_t type);
