// How effects pack their colour parameters for the device: each channel times 255,
// truncated, keeping its low 8 bits. There is no clamping: 1.5 wraps to 0x7E.
#pragma once

#include <cstdint>

#include "math/float_to_int.h"
#include "math/vector4.h"

inline uint32_t effect_channel(float c) { return static_cast<uint32_t>(float_to_int(c * 255.0f)) & 0xFFu; }

inline uint32_t pack_effect_colour(const Vector4& c) {
  return effect_channel(c.w) << 24 | effect_channel(c.x) << 16 | effect_channel(c.y) << 8 | effect_channel(c.z);
}
