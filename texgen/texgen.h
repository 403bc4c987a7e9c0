// A generated texture: a recipe of layers drawn into float images, and the texture that
// the texture table points to.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "render/texture_base.h"
#include "texgen/bitmap.h"

constexpr uint32_t TEXGEN_MAX_LAYERS = 32;
constexpr uint32_t TEXGEN_NO_LAYER = 255;
constexpr uint32_t TEXGEN_PARAM_BLOCK_SIZE = 1024;
// Entries of the op, shape and filter descriptor tables.
constexpr uint32_t TEXGEN_OP_TYPES = 15;
constexpr uint32_t TEXGEN_SHAPE_TYPES = 8;
constexpr uint32_t TEXGEN_FILTER_TYPES = 13;
constexpr uint32_t TEXGEN_OP_SHAPES = 3;
constexpr uint32_t TEXGEN_OP_GROUP = 10;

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
  uint32_t width;
  uint32_t height;
  uint32_t layer_count;
  uint32_t output_layer;
  uint32_t alpha_layer;
  uint32_t detail_layer;
  Texture texture;
  Bitmap output;
  Bitmap* detail;
  TexGenLayer layers[TEXGEN_MAX_LAYERS];

  void build();
};

// The texture generator being built (layer references name its layers).
extern TexGen* g_current_texgen;

extern const FieldDescriptor TEXGEN_HEADER_FIELDS;
// Parameter descriptors by type; `valid` tells which types a recipe may use.
struct TexGenTypeFields {
  FieldDescriptor fields;
  bool valid;
};
extern const TexGenTypeFields g_texgen_op_fields[TEXGEN_OP_TYPES];
extern const TexGenTypeFields g_texgen_shape_fields[TEXGEN_SHAPE_TYPES];
extern const TexGenTypeFields g_texgen_filter_fields[TEXGEN_FILTER_TYPES];
