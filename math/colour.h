// Packed 0xAARRGGBB colours and their float form (red, green, blue, alpha in a Vector4).
#pragma once

#include <cstdint>

#include "math/vector4.h"

// Each byte times the float nearest 1/255: 255 gives exactly 1. Returns out.
Vector4* colour_to_float4(Vector4* out, uint32_t colour);
// Each channel times 255, clamped to 0..255 (NaN to 0), truncated.
uint32_t float4_to_colour(const Vector4& c);
