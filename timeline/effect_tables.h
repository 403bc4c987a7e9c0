// The registry of every effect the project being loaded has read so far: an effect
// names its parent by a 1-based index into it.
#pragma once

#include <cstdint>

#include "pack/project_tables.h"

class Effect;

constexpr uint32_t EFFECT_REGISTRY_CAPACITY = 16384;

struct EffectTables {
  // EFFECT_REGISTRY_CAPACITY entries, the first *effect_registry_count of them loaded.
  Effect** effect_registry;
  uint32_t* effect_registry_count;
};

inline constinit ProjectTables<EffectTables> g_effect_tables;
