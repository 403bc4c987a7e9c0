/*
 * Holds a float image and carries it through texture work: allocation, fill, blend, blur, then
 * packing into 32-bit words for a texture. value_count is the gate the methods share: it gives 0
 * for an unknown format or a size over the block limit, and the init methods then leave pixels
 * null, which the drawing methods test before they touch memory. Blending clamps its results to
 * 0..1, the range that to_argb needs when it cuts floats to bytes.
 */
#include "texgen/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "services/memory_handler.h"
#include "math/colour.h"
#include "math/float_to_int.h"
#include "render/texture.h"
#include "texgen/texel_workers.h"

const uint32_t BITMAP_CHANNELS[BITMAP_FORMAT_COUNT] = {1, 3, 4};

// For four-channel images with a source alpha a, the destination is weighted by (1 - a * k1) * k2
// and the source by a * k3. With a = 0.25 the pairs are 0 and 0.25 for replace, 0.75 and 0.25 for
// alpha, 1 and 0.25 for add, 1 and -0.25 for subtract.
const float g_blend_keep_factor[4] = {0, 1, 0, 0};
const float g_blend_dst_factor[4] = {0, 1, 1, 1};
const float g_blend_src_sign[4] = {1, 1, 1, -1};

namespace {

// The largest pixel array, matching the heap's block limit.
constexpr size_t BITMAP_MAX_BYTES = HEAP_BLOCK_MAX;

// Expects 0..1: the mask wraps instead of clamping, so 2.0 becomes 510 and then 254.
uint32_t byte_of(float v) { return static_cast<uint32_t>(float_to_int(v * 255.0f)) & 0xFF; }

}  // namespace

uint32_t bitmap_channel_count(uint32_t format) { return format < BITMAP_FORMAT_COUNT ? BITMAP_CHANNELS[format] : 0; }

size_t Bitmap::value_count() const {
  // Widening the first factor keeps the product in 64 bits; 65536 x 65536 would already be 0 in
  // 32.
  const uint64_t n = uint64_t{width} * height * channels();
  return n * sizeof(float) <= BITMAP_MAX_BYTES ? static_cast<size_t>(n) : 0;
}

void Bitmap::init(uint32_t w, uint32_t h, uint32_t f) {
  width = w;
  height = h;
  format = f;
  const size_t n = value_count();
  pixels = n ? static_cast<float*>(mem_alloc_aligned(static_cast<uint32_t>(n * sizeof(float)), 4)) : nullptr;
}

void Bitmap::init_scratch(uint32_t w, uint32_t h, uint32_t f) {
  width = w;
  height = h;
  format = f;
  const size_t n = value_count();
  pixels = n ? static_cast<float*>(arena_alloc(static_cast<uint32_t>(n * sizeof(float)))) : nullptr;
  // The arena keeps what released memory held.
  if (pixels) mem_fill(pixels, static_cast<uint32_t>(n * sizeof(float)), 0);
}

void Bitmap::copy_to(Bitmap& destination) const {
  if (!pixels || !destination.pixels) return;
  // Never more than the destination holds.
  const size_t n = std::min(value_count(), destination.value_count());
  std::memcpy(destination.pixels, pixels, n * sizeof(float));
}

void Bitmap::copy_alpha_to(Bitmap& destination) const {
  if (!pixels || !destination.pixels || destination.channels() != 4) return;
  // The source is counted at one float per texel and the destination at four, so the smaller texel
  // count bounds both arrays.
  const size_t texels = std::min(value_count(), destination.value_count() / 4);
  for (size_t i = 0; i < texels; ++i) destination.pixels[i * 4 + 3] = pixels[i];
}

void Bitmap::fill(uint32_t colour, bool alpha_only) {
  if (!pixels) return;
  const size_t n = value_count();
  // alpha_only matters just for this format; a three-channel image is left as it is.
  if (format == BITMAP_RGBA) {
    Vector4 c;
    colour_to_float4(&c, colour);
    for (size_t i = 0; i < n; i += 4) {
      if (!alpha_only) {
        pixels[i] = c.x;
        pixels[i + 1] = c.y;
        pixels[i + 2] = c.z;
      }
      pixels[i + 3] = c.w;
    }
  } else if (format == BITMAP_GREY) {
    std::fill(pixels, pixels + n, colour_to_grey(colour));
  }
}

void Bitmap::to_argb(uint32_t* out, bool keep_alpha) const {
  if (!pixels || !out) return;
  const size_t texels = uint64_t{width} * height;
  if (format == BITMAP_RGBA && value_count()) {
    for (size_t i = 0; i < texels; ++i) {
      const float* t = pixels + i * 4;
      const uint32_t a = keep_alpha ? byte_of(t[3]) : 255;
      out[i] = a << 24 | byte_of(t[0]) << 16 | byte_of(t[1]) << 8 | byte_of(t[2]);
    }
  } else if (format == BITMAP_GREY && value_count()) {
    for (size_t i = 0; i < texels; ++i) {
      const uint32_t v = byte_of(pixels[i]) << 24;
      // A grey value goes into the alpha byte. With keep_alpha the colour already in out survives,
      // so out must hold valid words beforehand: 1.0 over 0x00123456 gives 0xFF123456, and without
      // keep_alpha 0xFFFFFFFF.
      out[i] = keep_alpha ? (out[i] & 0x00FFFFFF) | v : v | 0x00FFFFFF;
    }
  }
}

void Bitmap::blend_from(const Bitmap& source, uint32_t tint, uint32_t mode) {
  if (!pixels || !source.pixels) return;
  const uint32_t c = channels();
  if (c == 0 || source.format != format) return;
  const uint32_t m = mode & 3;
  Vector4 t;
  colour_to_float4(&t, tint);
  const size_t n = std::min(value_count(), source.value_count());
  // Texels are paired by index, not by coordinates, so images of different widths do not line up;
  // the smaller count only keeps both reads and writes in range.
  for (size_t i = 0; i + c <= n; i += c) blend_pixel(pixels + i, source.pixels + i, t, m);
}

void Bitmap::blend_pixel(float* dst, const float* src, const Vector4& tint, uint32_t mode) const {
  const float k1 = g_blend_keep_factor[mode & 3], k2 = g_blend_dst_factor[mode & 3], k3 = g_blend_src_sign[mode & 3];
  if (format == BITMAP_RGBA) {
    // The tint's alpha scales the source's: 0.5 and 0.5 give a = 0.25. In alpha mode a destination
    // of 0.8 under a source of 0.4 with a white tint becomes 0.8 * 0.75 + 0.4 * 0.25 = 0.7.
    const float a = src[3] * tint.w;
    const float f = (1 - a * k1) * k2;
    const float s = a * k3;
    dst[0] = dst[0] * f + src[0] * tint.x * s;
    dst[1] = dst[1] * f + src[1] * tint.y * s;
    dst[2] = dst[2] * f + src[2] * tint.z * s;
    // Source alpha serves only as a weight; the blended texel itself ends up opaque.
    dst[3] = 1;
    clamp_unit(dst, 4);
  } else if (format == BITMAP_GREY) {
    const float g = src[0];
    dst[0] = dst[0] * ((1 - tint.w * g * k1) * k2) + g * tint.x;
    clamp_unit(dst, 1);
  }
}

void Bitmap::box_blur(uint32_t box_width, uint32_t box_height) {
  if (!pixels) return;
  const size_t n = value_count();
  const uint32_t c = channels();
  if (!n) return;
  void* mark = arena_mark();
  auto* copy = static_cast<float*>(arena_alloc(static_cast<uint32_t>(n * sizeof(float))));
  // Without memory for the copy the image stays unblurred.
  if (copy) {
    std::memcpy(copy, pixels, n * sizeof(float));
    // The box reaches this far to both sides, so it is always odd: a width of 4 gives hx = 2 and
    // spans 5 texels, the same as 5.
    const int64_t hx = box_width / 2, hy = box_height / 2;
    const int64_t w = width, h = height;
    // Each texel reads only the copy, so rows may be shared between threads.
    parallel_rows(height, [&](uint32_t first, uint32_t end, uint32_t) {
      for (int64_t y = first; y < end; ++y) {
        const int64_t y0 = std::max<int64_t>(y - hy, 0), y1 = std::min<int64_t>(y + hy, h - 1);
        for (int64_t x = 0; x < w; ++x) {
          const int64_t x0 = std::max<int64_t>(x - hx, 0), x1 = std::min<int64_t>(x + hx, w - 1);
          // The box is cut at the borders, and the weight follows the texels really covered, so
          // edges do not darken. At x = 0 with hx = 2 in a wide image, 3 columns count instead of
          // 5.
          const float weight = 1.0f / static_cast<float>((y1 - y0 + 1) * (x1 - x0 + 1));
          float* t = pixels + (y * w + x) * c;
          for (uint32_t k = 0; k < c; ++k) t[k] = 0;
          for (int64_t wy = y0; wy <= y1; ++wy) {
            const float* row = copy + wy * w * c;
            for (int64_t wx = x0; wx <= x1; ++wx) {
              for (uint32_t k = 0; k < c; ++k) t[k] = t[k] + weight * row[wx * c + k];
            }
          }
        }
      }
    });
  }
  // The workers read the copy, so the release has to come after parallel_rows.
  arena_release_to(mark);
}

void clamp_unit(float* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (values[i] > 1) values[i] = 1;
    // Negated because any comparison with NaN is false; a plain test for less than 0 would let NaN
    // through.
    if (!(values[i] >= 0)) values[i] = 0;
  }
}

float colour_to_grey(uint32_t colour) {
  const float k = std::bit_cast<float>(0x3B808081u);
  const float r = static_cast<float>((colour >> 16) & 0xFF), g = static_cast<float>((colour >> 8) & 0xFF),
              b = static_cast<float>(colour & 0xFF);
  // The three channels weigh the same and alpha is ignored: 0xFFFF0000 gives about 0.333.
  return (r * k + g * k + b * k) * 0.33333334f;
}

void Bitmap::upload(Texture& texture, bool keep_alpha) const {
  if (!pixels) return;
  // Level 0 is width x 4 bytes a row; a texture of another size is left alone.
  if (texture.width != width || texture.height != height) return;
  uint32_t* level = texture.lock(0);
  if (!level) return;
  // For a grey image with keep_alpha this also reads the level's present colour, not just writes
  // it.
  to_argb(level, keep_alpha);
  texture.unlock();
}
