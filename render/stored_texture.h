// A ready-made image of the pack's texture store.
#pragma once

#include <cstdint>

#include "render/texture_base.h"

struct StoredTexture {
  uint32_t width;
  uint32_t height;
  uint32_t components;
  uint8_t* pixels;
  Texture texture;

  // Reads the size, the component count and the pixel bytes.
  void load();
};
