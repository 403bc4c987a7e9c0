// Mipmapped sampling for all lanes in vectors: level of detail, level choice, the one or two
// level samples and the blend between them. Every step repeats the lane-by-lane reference's
// operations in its order (sampler.cpp), so the results match it bit for bit.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/pipeline.h"
#include "platform/d3d9/texel_fetch.h"

namespace platform::d3d9 {

// The lane-by-lane scalar sampler the vectors must match, for a sampler that needs a level of
// detail (sampler.cpp); dead lanes read (0, 0, 0, 1).
void sample_mip_reference(const StageSetup& stage, const float* u, const float* v, const float (*ddx)[kLanes],
                          const float (*ddy)[kLanes], uint32_t lanes, float out[4][kLanes]);

// The live lanes of a lane bit mask as a lane mask vector.
QV_LANE_INLINE v8i lanes_vector8(uint32_t lanes) {
  const v8u bit = {1, 2, 4, 8, 16, 32, 64, 128};
  return (v8i)((splatu(lanes) & bit) != 0);
}

// floor() lane by lane: values of 2^23 and more (and NaN) are already whole; the sign bit is
// kept so that -0 stays -0.
QV_LANE_INLINE v8f floor8(v8f x) {
  const v8u sign = splatu(0x80000000u);
  v8f a = (v8f)((v8u)x & ~sign);
  v8f t = __builtin_convertvector(__builtin_convertvector(x, v8i), v8f);
  t -= (v8f)((v8u)(t > x) & (v8u)splat(1.0f));
  t = (v8f)((v8u)t | ((v8u)x & sign));
  return a < splat(8388608.0f) ? t : x;
}

// Level numbers from floored levels of detail. A bias can carry them far past any chain,
// and a NaN bias makes them NaN; both are clamped before the conversion, which is undefined
// for them: far above to the last level, far below and NaN to the base level.
constexpr float kLevelLimit = 1000.0f;
inline int level_number(float x) {
  if (!(x > -kLevelLimit)) return int(-kLevelLimit);  // NaN too
  return x < kLevelLimit ? int(x) : int(kLevelLimit);
}
QV_LANE_INLINE v8i level_numbers8(v8f x) {
  x = x > splat(-kLevelLimit) ? x : splat(-kLevelLimit);  // NaN too
  x = x < splat(kLevelLimit) ? x : splat(kLevelLimit);
  return __builtin_convertvector(x, v8i);
}

// Level of detail per lane from the coordinates' derivatives. log2 stays the library's scalar
// log2f, lane by lane, for the lanes that need one: a vector method would have to reproduce
// its rounding exactly.
QV_LANE_INLINE v8f mip_lod8(const StageSetup& st, v8f dux, v8f dvx, v8f duy, v8f dvy, uint32_t lanes) {
  const v8f w0 = splat(float(st.texture.width[0])), h0 = splat(float(st.texture.height[0]));
  v8f ax = dux * w0, ay = dvx * h0, bx = duy * w0, by = dvy * h0;
  v8f along_x = ax * ax + ay * ay, along_y = bx * bx + by * by;
  v8f len2 = along_x < along_y ? along_y : along_x;
  const v8f inf = splat(__builtin_inff());
  v8f lod = len2 == inf ? splat(1000.0f) : splat(-1000.0f);
  uint32_t need_log = lanes & lane_mask8((len2 > splat(0.0f)) & (len2 < inf));
  if (need_log) {
    alignas(32) float x[kLanes];
    store8(x, len2);
    alignas(32) float l[kLanes];
    store8(l, lod);
    for (uint32_t m = need_log; m; m &= m - 1) {
      int i = __builtin_ctz(m);
      l[i] = 0.5f * std::log2(x[i]);
    }
    lod = load8(l);
  }
  return lod + splat(st.sampler.lod_bias);
}

// One point or bilinear sample per live lane at the level and filter of that lane, a vector
// sample for each distinct level and filter (one in the common case).
QV_LANE_INLINE void sample_levels8(const StageSetup& st, v8i level, v8i linear, v8f u, v8f v, uint32_t lanes,
                                   v8f out[4]) {
  const SampleRules rules{st.sampler.border, true};
  alignas(32) int32_t lv[kLanes], ln[kLanes];
  std::memcpy(lv, &level, sizeof lv);
  std::memcpy(ln, &linear, sizeof ln);
  bool first = true;
  for (uint32_t left = lanes; left;) {
    int i = __builtin_ctz(left);
    v8i same = (level == lv[i]) & (linear == ln[i]) & lanes_vector8(left);
    v8f t[4];
    sample8(LevelSampler(st, lv[i]), ln[i] != 0, st.sampler.srgb, u, v, t, rules);
    for (int c = 0; c < 4; ++c) out[c] = first ? t[c] : (same ? t[c] : out[c]);
    first = false;
    left &= ~lane_mask8(same);
  }
}

// Mipmapped sample of the live lanes at (u, v) with the per-lane derivatives of u and v along
// x and y (texture-coordinate units); dead lanes read (0, 0, 0, 1).
QV_LANE_INLINE void sample_mip8(const StageSetup& st, v8f u, v8f v, v8f dux, v8f dvx, v8f duy, v8f dvy,
                                uint32_t lanes, v8f out[4]) {
  if (!lanes) {
    for (int c = 0; c < 4; ++c) out[c] = splat(c == 3 ? 1.0f : 0.0f);
    return;
  }
  const SamplerSetup& sm = st.sampler;
  const int last = st.texture.levels - 1, base = std::min(sm.max_level, last);
  const v8f big = splat(__FLT_MAX__);
  u = (v8f)((v8i)(u <= big) & (v8i)(u >= -big) & (v8i)u);  // not finite: 0
  v = (v8f)((v8i)(v <= big) & (v8i)(v >= -big) & (v8i)v);

  v8f lod = mip_lod8(st, dux, dvx, duy, dvy, lanes);
  const v8i magnify = lod <= splat(0.0f);
  auto is_linear = [](uint8_t f) { return f == D3DTEXF_LINEAR || f >= D3DTEXF_ANISOTROPIC; };
  const v8i yes = {-1, -1, -1, -1, -1, -1, -1, -1}, no = {};
  const v8i linear = magnify ? (is_linear(sm.mag) ? yes : no) : (is_linear(sm.min) ? yes : no);
  const v8i vbase = no + base, vlast = no + last;
  auto clamp_level = [&](v8i l) __attribute__((always_inline)) {
    l = l < vlast ? l : vlast;
    return l > vbase ? l : vbase;
  };
  v8i a = vbase, b = vbase;
  v8f frac = splat(0.0f);
  if (sm.mip == D3DTEXF_POINT) {
    a = b = clamp_level(level_numbers8(floor8(lod + splat(0.5f))));
  } else if (sm.mip != D3DTEXF_NONE) {
    v8f fl = floor8(lod);
    v8i l0 = level_numbers8(fl);
    frac = lod - fl;
    a = clamp_level(l0);
    b = clamp_level(l0 + 1);
  }
  a = magnify ? vbase : a;
  b = magnify ? vbase : b;

  sample_levels8(st, a, linear, u, v, lanes, out);
  const v8i second = b != a;
  if (uint32_t second_lanes = lanes & lane_mask8(second)) {
    v8f t[4];
    sample_levels8(st, b, linear, u, v, second_lanes, t);
    for (int c = 0; c < 4; ++c) out[c] = second ? out[c] + (t[c] - out[c]) * frac : out[c];
  }
  const v8i live = lanes_vector8(lanes);
  for (int c = 0; c < 4; ++c) out[c] = live ? out[c] : splat(c == 3 ? 1.0f : 0.0f);
}

}  // namespace platform::d3d9
