// A generated texture: a recipe of layers drawn into float images, and the texture that
// the texture table points to.
#pragma once

#include <cstdint>

#include "render/texture_base.h"
#include "texgen/bitmap.h"

constexpr uint32_t TEXGEN_MAX_LAYERS = 32;
constexpr uint32_t TEXGEN_NO_LAYER = 255;

struct TexGenLayer {
  uint32_t op_count;
  uint32_t format;
  Bitmap bitmap;
};

struct TexGen {
  uint32_t width;
  uint32_t height;
  uint32_t layer_count;
  uint32_t output_layer;
  uint32_t alpha_layer;
  uint32_t detail_layer;
  TexGenLayer layers[TEXGEN_MAX_LAYERS];
  Bitmap output;
  Bitmap* detail;
  Texture texture;

  void build();
};

// The texture generator being built (layer references name its layers).
extern TexGen* g_current_texgen;
