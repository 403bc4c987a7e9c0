// Blending of eight lanes for every blend factor and operation, shared by the general
// merge and the specialised drawers' block tail so that both give the same bits.
#pragma once

#include <d3d9.h>

#include <cmath>

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/output_merger.h"
#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

// Linear 0..1 red, green and blue to sRGB (alpha unchanged).
inline void encode_srgb(v8f* rgba) {
  for (int c = 0; c < 3; ++c) {
    float v[kLanes];
    store8(v, rgba[c]);
    for (float& x : v) x = srgb_from_linear(x);
    rgba[c] = load8(v);
  }
}

// Factor of one channel for all lanes (c < 3 colour, 3 alpha).
QV_LANE_INLINE v8f factor_lanes(uint8_t f, int c, bool source_side, const v8f* src, const v8f* dst,
                                const float* constant) {
  v8f one = splat(1.0f);
  switch (f) {
    case D3DBLEND_ZERO:
      return splat(0.0f);
    case D3DBLEND_ONE:
      return one;
    case D3DBLEND_SRCCOLOR:
      return src[c];
    case D3DBLEND_INVSRCCOLOR:
      return one - src[c];
    case D3DBLEND_SRCALPHA:
      return src[3];
    case D3DBLEND_INVSRCALPHA:
      return one - src[3];
    case D3DBLEND_DESTALPHA:
      return dst[3];
    case D3DBLEND_INVDESTALPHA:
      return one - dst[3];
    case D3DBLEND_DESTCOLOR:
      return dst[c];
    case D3DBLEND_INVDESTCOLOR:
      return one - dst[c];
    case D3DBLEND_SRCALPHASAT:
      return c == 3 ? one : min8(src[3], one - dst[3]);
    case D3DBLEND_BOTHSRCALPHA:
      return source_side ? src[3] : one - src[3];
    case D3DBLEND_BOTHINVSRCALPHA:
      return source_side ? one - src[3] : src[3];
    case D3DBLEND_BLENDFACTOR:
      return splat(constant[c]);
    case D3DBLEND_INVBLENDFACTOR:
      return splat(1.0f - constant[c]);
    default:
      return source_side ? one : splat(0.0f);
  }
}

QV_LANE_INLINE v8f op_lanes(uint8_t op, v8f s, v8f fs, v8f d, v8f fd) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return s * fs - d * fd;
    case D3DBLENDOP_REVSUBTRACT:
      return d * fd - s * fs;
    case D3DBLENDOP_MIN:
      return min8(s, d);
    case D3DBLENDOP_MAX:
      return max8(s, d);
    default:
      return s * fs + d * fd;
  }
}

// Blends clamped source colours with packed destinations into packed results.
QV_LANE_INLINE v8u blend_lanes(const DrawState& s, const v8f* src, v8u d, bool srgb) {
  v8f dst[4];
  unpack8(d, s.target_alpha_one, dst);
  v8f res[4];
  if (!s.separate_alpha && s.blend_op == D3DBLENDOP_ADD && s.src_blend == D3DBLEND_SRCALPHA &&
      s.dst_blend == D3DBLEND_INVSRCALPHA) {
    // The usual transparency blend without a switch per channel (same operations).
    v8f fs = src[3], fd = splat(1.0f) - src[3];
    for (int c = 0; c < 4; ++c) res[c] = src[c] * fs + dst[c] * fd;
    if (srgb) {
      for (v8f& r : res) r = sat8(r);
      encode_srgb(res);
    }
    return pack8(res[0], res[1], res[2], res[3]);
  }
  for (int c = 0; c < 4; ++c) {
    bool alpha = c == 3;
    uint8_t sb = alpha && s.separate_alpha ? s.src_blend_alpha : s.src_blend;
    uint8_t db = alpha && s.separate_alpha ? s.dst_blend_alpha : s.dst_blend;
    uint8_t op = alpha && s.separate_alpha ? s.blend_op_alpha : s.blend_op;
    bool both = sb == D3DBLEND_BOTHSRCALPHA || sb == D3DBLEND_BOTHINVSRCALPHA;
    v8f fs = factor_lanes(sb, c, true, src, dst, s.blend_factor);
    v8f fd = factor_lanes(both ? sb : db, c, false, src, dst, s.blend_factor);
    res[c] = op_lanes(op, src[c], fs, dst[c], fd);
  }
  if (srgb) {
    for (v8f& r : res) r = sat8(r);
    encode_srgb(res);
  }
  return pack8(res[0], res[1], res[2], res[3]);
}

}  // namespace platform::d3d9
