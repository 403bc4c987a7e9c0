// Texel addressing, fetching and filtering of one mip level for all lanes in vectors, shared
// by the sampler and the specialised pixel paths.
#pragma once

#include <cmath>
#include <cstring>

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

// Texel index along one axis after addressing; -1 for the border.
inline int address(int i, int n, uint8_t mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      int period = 2 * n;
      int m = i % period;
      if (m < 0) m += period;
      return m < n ? m : period - 1 - m;
    }
    case D3DTADDRESS_CLAMP:
      return i < 0 ? 0 : (i >= n ? n - 1 : i);
    case D3DTADDRESS_BORDER:
      return (i < 0 || i >= n) ? -1 : i;
    case D3DTADDRESS_MIRRORONCE: {
      if (i < 0) i = -i - 1;
      return i >= n ? n - 1 : i;
    }
    default: {
      int m = i % n;
      return m < 0 ? m + n : m;
    }
  }
}

inline uint32_t to_byte_unit(float v) { return uint32_t(v * 255.0f + 0.5f); }

// One level of a texture with its sampler's addressing.
struct LevelSampler {
  const uint32_t* texels = nullptr;
  int w = 1, h = 1;
  uint8_t address_u = D3DTADDRESS_WRAP, address_v = D3DTADDRESS_WRAP;
  bool alpha_one = false;
  bool border_mode = false;  // either axis uses the border colour
  uint32_t border = 0;       // packed border colour
  v8f wf = splat(1.0f), hf = splat(1.0f);  // the size as floats
  LevelSampler() = default;
  LevelSampler(const StageSetup& st, int level) {
    const TextureView& t = st.texture;
    texels = t.level[level];
    w = int(t.width[level]);
    h = int(t.height[level]);
    address_u = st.sampler.address_u;
    address_v = st.sampler.address_v;
    alpha_one = t.alpha_one;
    border_mode = address_u == D3DTADDRESS_BORDER || address_v == D3DTADDRESS_BORDER;
    const float* b = st.sampler.border;
    border = (to_byte_unit(b[3]) << 24) | (to_byte_unit(b[0]) << 16) | (to_byte_unit(b[1]) << 8) | to_byte_unit(b[2]);
    wf = splat(float(w));
    hf = splat(float(h));
  }
};

// address() for every lane, out of line: the modes that need it are rare, and each sample
// calls it several times.
__attribute__((noinline)) inline void address_lanes(int32_t* i, int n, uint8_t mode) {
  for (int l = 0; l < kLanes; ++l) i[l] = address(i[l], n, mode);
}

// Indices along one axis for all lanes, addressed; -1 marks the border.
QV_LANE_INLINE v8i address8(v8i i, int n, uint8_t mode) {
  const v8i zero = {0, 0, 0, 0, 0, 0, 0, 0};
  v8i vn = zero + n;
  if (mode == D3DTADDRESS_WRAP && (n & (n - 1)) == 0) return i & (n - 1);
  switch (mode) {
    case D3DTADDRESS_CLAMP:
      i = i < zero ? zero : i;
      return i >= vn ? vn - 1 : i;
    case D3DTADDRESS_BORDER:
      return ((i < zero) | (i >= vn)) ? zero - 1 : i;
    default: {
      alignas(32) int32_t lanes[kLanes];
      std::memcpy(lanes, &i, sizeof lanes);
      address_lanes(lanes, n, mode);
      std::memcpy(&i, lanes, sizeof lanes);
      return i;
    }
  }
}

// Texels at the given indices. Scalar loads: hardware gathers measured slower on the
// machines this runs on.
QV_LANE_INLINE v8u gather8(const uint32_t* base, v8i index) {
  v8u p;
  for (int l = 0; l < kLanes; ++l) p[l] = base[index[l]];
  return p;
}

// Packed texels at addressed (x, y); the border colour where either index is -1. Addressed
// indices lie inside the level for every lane, dead lanes too.
QV_LANE_INLINE v8u fetch8(const LevelSampler& L, v8i x, v8i y) {
  const v8u alpha = splatu(L.alpha_one ? 0xFF000000u : 0u);
  if (!L.border_mode) return gather8(L.texels, y * L.w + x) | alpha;
  const v8i zero = {0, 0, 0, 0, 0, 0, 0, 0};
  v8i outside = (x < zero) | (y < zero);
  v8u p = gather8(L.texels, ~outside & (y * L.w + x)) | alpha;
  return outside ? splatu(L.border) : p;
}

QV_LANE_INLINE v8f decode_srgb8(v8f v) {
  for (int l = 0; l < kLanes; ++l) v[l] = v[l] <= 0.04045f ? v[l] / 12.92f : powf((v[l] + 0.055f) / 1.055f, 2.4f);
  return v;
}

// Texels of one fetch as r, g, b, a floats, decoded from sRGB where asked.
QV_LANE_INLINE void texel_channels(v8u packed, bool srgb, v8f out[4]) {
  unpack8(packed, false, out);
  if (srgb)
    for (int c = 0; c < 3; ++c) out[c] = decode_srgb8(out[c]);
}

// Which of the two kinds of sampling a call reproduces. The level-of-detail reference samples
// lane by lane: its border colour stays in floats (not quantised, not sRGB-decoded) and a
// weight that rounds up to a whole texel drops to zero. Sampling without a level of detail
// quantises the border to the texel format and keeps such weights.
struct SampleRules {
  const float* float_border = nullptr;  // r, g, b, a; null for the packed border
  bool whole_weight_is_zero = false;
};

// Texels at addressed (x, y) as channels; with a float border, the border colour replaces the
// decoded channels where either index is -1.
QV_LANE_INLINE void fetch_channels(const LevelSampler& L, bool srgb, const SampleRules& rules, v8i x, v8i y,
                                   v8f out[4]) {
  if (!rules.float_border || !L.border_mode) {
    texel_channels(fetch8(L, x, y), srgb, out);
    return;
  }
  const v8i zero = {0, 0, 0, 0, 0, 0, 0, 0};
  v8i outside = (x < zero) | (y < zero);
  const v8u alpha = splatu(L.alpha_one ? 0xFF000000u : 0u);
  texel_channels(gather8(L.texels, ~outside & (y * L.w + x)) | alpha, srgb, out);
  for (int c = 0; c < 4; ++c) out[c] = outside ? splat(rules.float_border[c]) : out[c];
}

// Point or bilinear sample of one level at (u, v) for all lanes.
QV_LANE_INLINE void sample8(const LevelSampler& L, bool linear, bool srgb, v8f uu, v8f vv, v8f out[4],
                            const SampleRules& rules = SampleRules()) {
  // Texel positions, their floors (saturated far outside so addressing stays exact) and weights.
  uu = uu == uu ? uu : splat(0.0f);
  vv = vv == vv ? vv : splat(0.0f);
  v8f off = splat(linear ? 0.5f : 0.0f);
  v8f fx = max8(min8(uu * L.wf - off, splat(1.0e8f)), splat(-1.0e8f));
  v8f fy = max8(min8(vv * L.hf - off, splat(1.0e8f)), splat(-1.0e8f));
  v8i tx = __builtin_convertvector(fx, v8i), ty = __builtin_convertvector(fy, v8i);
  tx += (v8i)(__builtin_convertvector(tx, v8f) > fx);  // true is -1: round toward minus infinity
  ty += (v8i)(__builtin_convertvector(ty, v8f) > fy);
  if (!linear) {
    fetch_channels(L, srgb, rules, address8(tx, L.w, L.address_u), address8(ty, L.h, L.address_v), out);
    return;
  }
  v8f wx = fx - __builtin_convertvector(tx, v8f), wy = fy - __builtin_convertvector(ty, v8f);
  if (rules.whole_weight_is_zero) {
    wx = wx < splat(1.0f) ? wx : splat(0.0f);
    wy = wy < splat(1.0f) ? wy : splat(0.0f);
  }
  v8i ax = address8(tx, L.w, L.address_u), bx = address8(tx + 1, L.w, L.address_u);
  v8i ay = address8(ty, L.h, L.address_v), by = address8(ty + 1, L.h, L.address_v);
  v8f t00[4], t10[4], t01[4], t11[4];
  fetch_channels(L, srgb, rules, ax, ay, t00);
  fetch_channels(L, srgb, rules, bx, ay, t10);
  fetch_channels(L, srgb, rules, ax, by, t01);
  fetch_channels(L, srgb, rules, bx, by, t11);
  for (int c = 0; c < 4; ++c) {
    v8f top = t00[c] + (t10[c] - t00[c]) * wx;
    v8f bottom = t01[c] + (t11[c] - t01[c]) * wx;
    out[c] = top + (bottom - top) * wy;
  }
}

}  // namespace platform::d3d9
