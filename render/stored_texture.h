// A ready-made image of the pack's texture store, kept as its stored bytes and as a
// managed 32-bit texture.
#pragma once

#include <cstdint>

#include "render/texture_base.h"

struct StoredTexture {
  uint32_t width;
  uint32_t height;
  uint32_t components;  // bytes per stored pixel
  uint8_t* pixels;      // the stored bytes, kept for the whole run
  Texture texture;      // what the texture table points to

  // Reads the size, the component count and the pixel bytes, and makes the texture.
  void load();
};

// One stored pixel (red, green, blue and alpha bytes) as 0xAARRGGBB: four components keep
// their alpha, three are opaque, any other count is a grey from the first byte.
uint32_t stored_pixel_to_argb(const uint8_t* pixel, uint32_t components);
