// A float image of one or four channels, row 0 at the top: the layers, op images, output
// and detail images of the texture generator, and the displacement modifier's source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector4.h"
#include "texgen/tex_program.h"

class Texture;

// Formats: 0 one channel (grey), 1 three channels (no operation draws it), 2 R, G, B, A.
constexpr uint32_t BITMAP_GREY = 0;
constexpr uint32_t BITMAP_RGB = 1;
constexpr uint32_t BITMAP_RGBA = 2;
constexpr uint32_t BITMAP_FORMAT_COUNT = 3;
extern const uint32_t BITMAP_CHANNELS[BITMAP_FORMAT_COUNT];
// 0 for a format outside the table, so nothing is sized or drawn from it.
uint32_t bitmap_channel_count(uint32_t format);

constexpr uint32_t BLEND_REPLACE = 0;
constexpr uint32_t BLEND_ALPHA = 1;
constexpr uint32_t BLEND_ADD = 2;
constexpr uint32_t BLEND_SUBTRACT = 3;
// By blend mode: the share of the destination a source alpha takes away (k1), the
// destination's weight (k2) and the source's sign (k3).
extern const float g_blend_keep_factor[4];
extern const float g_blend_dst_factor[4];
extern const float g_blend_src_sign[4];

// Lines longer than this are cut there.
constexpr uint32_t TEXT_MAX_CHARACTERS = 256;

struct Bitmap {
  uint32_t width;
  uint32_t height;
  uint32_t format;
  float* pixels;  // width x height x channels, null when nothing is allocated

  uint32_t channels() const { return bitmap_channel_count(format); }
  // Floats in the pixel array; 0 when there is none or the size does not fit memory.
  size_t value_count() const;

  // Zero-filled texels from the heap (kept until the process ends) or from the arena
  // (until the caller releases it). Pixels stay null when the memory cannot be had.
  void init(uint32_t width, uint32_t height, uint32_t format);
  void init_scratch(uint32_t width, uint32_t height, uint32_t format);

  void copy_to(Bitmap& destination) const;
  // This one-channel image into the alpha of a four-channel image of the same size.
  void copy_alpha_to(Bitmap& destination) const;
  void fill(uint32_t colour, bool alpha_only);
  // One 0xAARRGGBB word per texel, in texel order.
  void to_argb(uint32_t* out, bool keep_alpha) const;
  // Packs the image into level 0 of the texture.
  void upload(Texture& texture, bool keep_alpha) const;
  void blend_from(const Bitmap& source, uint32_t tint, uint32_t mode);
  void blend_pixel(float* dst, const float* src, const Vector4& tint, uint32_t mode) const;
  void box_blur(uint32_t box_width, uint32_t box_height);

  // The text layer: one line drawn with GDI, its coverage read back into every texel.
  void draw_text_op(const uint8_t* block);
  void draw_text(float x, float y, uint32_t character_height, const char* text, const char* font_name,
                 uint32_t flags);

  // Runs a setup, an optional bounds and a per-texel program over the image. False when
  // a program broke the interpreter's limits; the texels it reached are written.
  bool run_programs(const TexProgram* setup, const TexProgram* pixel, const uint8_t* block, uint32_t count,
                    const uint8_t* kinds, const TexProgram* bounds);
};

// Each value to 0..1 in place; a value that is not a number becomes 0.
void clamp_unit(float* values, uint32_t count);
// The mean of the colour's red, green and blue.
float colour_to_grey(uint32_t colour);
