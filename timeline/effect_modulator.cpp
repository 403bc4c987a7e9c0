/*
 * Adds one noise magnitude to each selected float, on top of what the tracks have just written.
 */
#include "timeline/effect_modulator.h"

#include <bit>
#include <cmath>
#include <cstring>

void EffectModulator::apply(uint8_t* params, float time) const {
  const float v = std::fabs(noise.fbm1(time));
  // With target_offset 8, mask 0x5 selects the floats at bytes 8 and 16.
  for (uint32_t mask = target_mask; mask; mask &= mask - 1) {
    uint8_t* at = params + target_offset + 4u * static_cast<uint32_t>(std::countr_zero(mask));
    float f;
    std::memcpy(&f, at, 4);
    f = f + v;
    std::memcpy(at, &f, 4);
  }
}
