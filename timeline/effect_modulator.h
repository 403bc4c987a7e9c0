// A noise modulator of an effect: adds the magnitude of a fractal noise sum of local
// time to the floats of the parameter block that its mask selects.
#pragma once

#include <cstdint>

#include "math/noise.h"

struct EffectModulator {
  uint32_t target_mask;
  uint32_t seed;
  float persistence;
  float frequency_factor;
  uint32_t octaves;
  uint32_t target_offset;
  // Its noise: the one-dimensional half, which is all that a modulator reads.
  Noise1 noise;

  // Bit j of the mask adds to the float at byte target_offset + 4j.
  void apply(uint8_t* params, float time) const;
};
