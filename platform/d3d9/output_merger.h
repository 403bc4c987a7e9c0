// The per-pixel back end of a draw: runs the draw's pixel stage on a batch, then fog, the
// alpha test, depth and stencil per sample, blending and the masked write.
#pragma once

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

class Surface;

// Linear 0..1 to sRGB, as written with D3DRS_SRGBWRITEENABLE; a colour's red, green and blue
// encoded so (alpha unchanged, 8-bit results rounded to nearest).
float srgb_from_linear(float x);
D3DCOLOR srgb_encoded(D3DCOLOR color);

// The table fog factor (the state's D3DRS_FOGTABLEMODE) at distance d, in 0..1.
float fog_factor(const DrawState& state, float d);

class MergeContext {
 public:
  MergeContext(const DrawState& state, Surface* color, Surface* depth, bool ccw);

  // A batch of two 2 x 2 quads at (x, y); cover[s] has a bit per lane covering sample s.
  // z: depth at the pixel centres (before bias); w: clip w per lane; fog: vertex fog factors.
  void process(PixelBatch& batch, int x, int y, const uint32_t* cover, const float* z, const float* w, const float* fog,
               const int (*offsets)[2]);
  // Lanes at arbitrary pixels (lines, points), sample depth taken at the centre.
  void process_scattered(PixelBatch& batch, const int* px, const int* py, const uint32_t* cover, const float* z,
                         const float* w, const float* fog);

  float depth_bias = 0;
  float z_plane_dx = 0, z_plane_dy = 0;

 private:
  void run(PixelBatch& batch, const int* px, const int* py, const uint32_t* cover, const float* zs, const float* w,
           const float* fog);

  const DrawState& s_;
  Surface* color_;
  Surface* depth_;
  unsigned samples_;
  bool depth_per_sample_;  // the depth surface has the target's sample count
  int depth_width_, depth_height_;
  uint32_t depth_max_;
  bool has_stencil_;
  int face_;  // 0 clockwise, 1 counter-clockwise (two-sided stencil)
  bool early_depth_;
  bool block_ = false;  // the batch is the 4 x 2 block at (block_x_, block_y_)
  int block_x_ = 0, block_y_ = 0;
};

// Compare functions of depth, stencil and alpha tests, on values or on lane vectors (M is
// what a comparison of two T gives: bool, or a lane mask vector).
template <class T, class M>
inline __attribute__((always_inline)) M compare_as(uint8_t func, T a, T b, M none, M all) {
  switch (func) {
    case D3DCMP_NEVER:
      return none;
    case D3DCMP_LESS:
      return a < b;
    case D3DCMP_EQUAL:
      return a == b;
    case D3DCMP_LESSEQUAL:
      return a <= b;
    case D3DCMP_GREATER:
      return a > b;
    case D3DCMP_NOTEQUAL:
      return a != b;
    case D3DCMP_GREATEREQUAL:
      return a >= b;
    default:
      return all;
  }
}
inline bool compare(uint8_t func, uint32_t a, uint32_t b) { return compare_as(func, a, b, false, true); }

// 0..1 float to its 8-bit value, rounded to nearest.
inline uint32_t to_byte(float v) {
  v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN becomes 0
  return uint32_t(int32_t(v * 255.0f + 0.5f));
}

// Depth 0..1 to the code of a surface whose largest code is `max`, rounded to nearest.
inline uint32_t depth_code(float z, uint32_t max) {
  z = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
  float v = z * float(max);
  int32_t i = int32_t(v);  // exact below 2^24, so the remainder decides the rounding
  return uint32_t(i + (v - float(i) >= 0.5f ? 1 : 0));
}

}  // namespace platform::d3d9
