// The base record of every effect: interval, parent, children, tracks, modulators and
// the parameter blocks.
#pragma once

#include <cstdint>

#include "math/noise.h"
#include "pack/field_readers.h"
#include "timeline/curve.h"

constexpr uint32_t EFFECT_CHILD_CAPACITY = 256;
constexpr uint32_t EFFECT_PARAM_CAPACITY = 8192;
// One track or modulator per set bit of a 32-bit mask: no more than 32 of each are ever
// loaded, so that is the room an effect keeps.
constexpr uint32_t EFFECT_MAX_LOADED = 32;

struct EffectModulator {
  uint32_t target_mask;
  uint32_t seed;
  float persistence;
  float frequency_factor;
  uint32_t octaves;
  uint32_t target_offset;
  Noise noise;
};

struct Effect {
  uint32_t parent;
  float start;
  float end;
  uint32_t track_mask;
  uint32_t modulator_mask;
  uint32_t track_count;
  uint32_t modulator_count;
  uint32_t param_bytes;
  uint32_t child_count;
  Effect* children[EFFECT_CHILD_CAPACITY];
  Curve tracks[EFFECT_MAX_LOADED];
  EffectModulator modulators[EFFECT_MAX_LOADED];
  uint8_t params[EFFECT_PARAM_CAPACITY];
  uint8_t base_params[EFFECT_PARAM_CAPACITY];
  // The type code; the behaviour of each type arrives with the timeline.
  uint32_t type;
};

// The parameter layout of an effect type; nullptr for a code outside the fifteen.
struct EffectTypeInfo {
  uint32_t code;
  uint32_t block_bytes;
  uint32_t field_count;
  const uint32_t* types;
  const uint32_t* streams;
};
const EffectTypeInfo* effect_type_info(uint32_t code);

extern const FieldDescriptor EFFECT_HEADER_FIELDS;
extern const FieldDescriptor EFFECT_MODULATOR_FIELDS;
