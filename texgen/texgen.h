// A generated texture: a recipe of layers drawn into float images, and the texture that
// the texture table points to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pack/field_readers.h"
#include "render/texture_base.h"
#include "texgen/bitmap.h"
#include "texgen/texgen_types.h"

constexpr uint32_t TEXGEN_MAX_LAYERS = 32;
constexpr uint32_t TEXGEN_NO_LAYER = 255;
constexpr uint32_t TEXGEN_PARAM_BLOCK_SIZE = 1024;

struct TexGen;

struct TexGenLayer {
  uint32_t op_count;
  uint32_t format;
  Bitmap bitmap;

  void build(TexGen& owner);
  void run_ops(Bitmap& target, uint32_t count);
  void draw_shapes(Bitmap& target, uint32_t count);
  void apply_filters(Bitmap& target);
};

struct TexGen {
  // The six header fields, read in one go from width on.
  uint32_t width;
  uint32_t height;
  uint32_t layer_count;
  uint32_t output_layer;
  uint32_t alpha_layer;
  uint32_t detail_layer;
  Texture texture;
  Bitmap output;
  // The detail layer's bitmap (a one-channel image), or null.
  Bitmap* detail;
  TexGenLayer layers[TEXGEN_MAX_LAYERS];

  void build();
};

// The texture generator being built (layer references name its layers).
extern TexGen* g_current_texgen;
// A layer of the generator being read: a 0-based number below its layer count.
uint32_t read_layer_ref(uint32_t stream, void* out);

extern const FieldDescriptor TEXGEN_HEADER_FIELDS;
