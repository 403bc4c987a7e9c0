/*
 * Converts between packed bytes and float channels, moving alpha from the top byte to w. Packing
 * clamps before it shifts, so no channel can spill into its neighbour.
 */
#include "math/colour.h"

#include <bit>

#include "math/float_to_int.h"

// The float nearest 1/255, 8421505 / 2^31.
static const float INV_255 = std::bit_cast<float>(0x3B808081u);

Vector4* colour_to_float4(Vector4* out, uint32_t colour) {
  out->x = static_cast<float>((colour >> 16) & 0xFF) * INV_255;
  out->y = static_cast<float>((colour >> 8) & 0xFF) * INV_255;
  out->z = static_cast<float>(colour & 0xFF) * INV_255;
  out->w = static_cast<float>(colour >> 24) * INV_255;
  return out;
}

static uint32_t pack_channel(float channel) {
  float v = channel * 255.0f;
  if (v > 255.0f) v = 255.0f;
  // The upper test runs first; NaN fails both and lands here.
  if (!(v >= 0.0f)) v = 0.0f;
  // After the clamp the conversion is always in range: 0.5 becomes 127.5 and truncates to 127.
  return static_cast<uint32_t>(float_to_int(v));
}

uint32_t float4_to_colour(const Vector4& c) {
  return pack_channel(c.w) << 24 | pack_channel(c.x) << 16 | pack_channel(c.y) << 8 |
         pack_channel(c.z);
}
