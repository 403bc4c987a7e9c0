// Texture sampling: addressing modes, point and bilinear filters, mip selection.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/mip_sampler.h"
#include "platform/d3d9/texel_fetch.h"

namespace platform::d3d9 {

// With no mip filter and equal min and mag filters, the level of detail cannot change the result,
// so sample_texture skips the derivatives. With different filters it is needed even without mips,
// because its sign picks the filter.
bool SamplerSetup::needs_lod() const { return mip != D3DTEXF_NONE || min != mag; }

namespace {

// Texel coordinate as an integer, saturating far outside values so the addressing stays exact.
inline int texel_floor(float x) {
  // NaN fails the comparison and takes the lower bound. Both bounds fit an int, so the conversion
  // below is defined and the caller's x0 + 1 cannot overflow.
  x = x > -1.0e8f ? x : -1.0e8f;  // NaN too
  x = x < 1.0e8f ? x : 1.0e8f;
  // The conversion truncates toward zero, so negative fractions need one step down: -1.25 gives i
  // = -1, which is greater than x, and the result is -2; 1.75 stays 1.
  int i = int(x);
  return i - (float(i) > x ? 1 : 0);
}

inline void fetch(const StageSetup& st, int level, int x, int y, float out[4]) {
  const TextureView& t = st.texture;
  int w = int(t.width[level]), h = int(t.height[level]);
  // A negative result from address on either axis selects the border colour, which is returned as
  // stored, without the sRGB step below.
  int ax = address(x, w, st.sampler.address_u), ay = address(y, h, st.sampler.address_v);
  if (ax < 0 || ay < 0) {
    for (int c = 0; c < 4; ++c) out[c] = st.sampler.border[c];
    return;
  }
  uint32_t p = t.level[level][size_t(ay) * w + ax];
  out[0] = float((p >> 16) & 0xFF) * (1.0f / 255.0f);
  out[1] = float((p >> 8) & 0xFF) * (1.0f / 255.0f);
  out[2] = float(p & 0xFF) * (1.0f / 255.0f);
  out[3] = t.alpha_one ? 1.0f : float(p >> 24) * (1.0f / 255.0f);
  // Decoding happens per texel, before sample_level blends, so the bilinear filter works on linear
  // values. Alpha is left as it is.
  if (st.sampler.srgb)
    for (int c = 0; c < 3; ++c) out[c] = out[c] <= 0.04045f ? out[c] / 12.92f : powf((out[c] + 0.055f) / 1.055f, 2.4f);
}

inline void sample_level(const StageSetup& st, int level, bool linear, float u, float v, float out[4]) {
  float fx = u * float(st.texture.width[level]), fy = v * float(st.texture.height[level]);
  if (!linear) {
    fetch(st, level, texel_floor(fx), texel_floor(fy), out);
    return;
  }
  // Texel centres lie at half positions. With width 4 and u = 0.5, fx goes from 2.0 to 1.5, so
  // texels 1 and 2 get half the weight each.
  fx -= 0.5f;
  fy -= 0.5f;
  int x0 = texel_floor(fx), y0 = texel_floor(fy);
  float ax = fx - std::floor(fx), ay = fy - std::floor(fy);
  // The negated test also catches NaN, which an infinite coordinate produces here, and a fraction
  // that rounds up to 1, so the weight stays in [0, 1).
  if (!(ax >= 0.0f && ax < 1.0f)) ax = 0.0f;
  if (!(ay >= 0.0f && ay < 1.0f)) ay = 0.0f;
  float t00[4], t10[4], t01[4], t11[4];
  fetch(st, level, x0, y0, t00);
  fetch(st, level, x0 + 1, y0, t10);
  fetch(st, level, x0, y0 + 1, t01);
  fetch(st, level, x0 + 1, y0 + 1, t11);
  for (int c = 0; c < 4; ++c) {
    float top = t00[c] + (t10[c] - t00[c]) * ax;
    float bottom = t01[c] + (t11[c] - t01[c]) * ax;
    out[c] = top + (bottom - top) * ay;
  }
}

// One level for all lanes, without a level of detail.
QV_LANE_INLINE void sample_lanes(const StageSetup& st, int level, bool linear, const float* u, const float* v,
                                 float out[4][kLanes]) {
  v8f res[4];
  sample8(LevelSampler(st, level), linear, st.sampler.srgb, load8(u), load8(v), res);
  for (int c = 0; c < 4; ++c) store8(out[c], res[c]);
}

}  // namespace

// Works lane by lane with scalar code. Lanes whose bit is clear in the mask return 0, 0, 0, 1
// without touching the texture.
void sample_mip_reference(const StageSetup& st, const float* u, const float* v, const float (*ddx)[kLanes],
                          const float (*ddy)[kLanes], uint32_t lanes, float out[4][kLanes]) {
  const SamplerSetup& sm = st.sampler;
  int last = st.texture.levels - 1;
  // The finest level that may be read, limited to the levels the texture has; later level choices
  // are clamped between it and last.
  int base = std::min(sm.max_level, last);
  for (int l = 0; l < kLanes; ++l) {
    float texel[4] = {0, 0, 0, 1};
    if (lanes & (1u << l)) {
      float uu = u[l], vv = v[l];
      if (!std::isfinite(uu)) uu = 0.0f;
      if (!std::isfinite(vv)) vv = 0.0f;
      float w0 = float(st.texture.width[0]), h0 = float(st.texture.height[0]);
      float ax = ddx[0][l] * w0, ay = ddx[1][l] * h0, bx = ddy[0][l] * w0, by = ddy[1][l] * h0;
      float len2 = std::max(ax * ax + ay * ay, bx * bx + by * by);
      // Half the log of the squared length is the log of the length. A step of 1/64 across 256
      // texels is 4 texels, len2 is 16 and the level of detail is 2. Zero derivatives count as
      // strong magnification.
      float lod = len2 > 0.0f ? 0.5f * std::log2(len2) : -1000.0f;
      if (!std::isfinite(lod)) lod = lod > 0 ? 1000.0f : -1000.0f;
      lod += sm.lod_bias;
      // Decided after the bias, so a bias can switch both the filter and the use of mips.
      bool magnify = lod <= 0.0f;
      uint8_t filter = magnify ? sm.mag : sm.min;
      bool linear = filter == D3DTEXF_LINEAR || filter >= D3DTEXF_ANISOTROPIC;
      if (sm.mip == D3DTEXF_NONE || magnify) {
        sample_level(st, base, linear, uu, vv, texel);
      } else if (sm.mip == D3DTEXF_POINT) {
        // Rounds to the nearest level: 1.4 reads level 1 and 1.5 reads level 2.
        int level = level_number(std::floor(lod + 0.5f));
        level = std::max(base, std::min(level, last));
        sample_level(st, level, linear, uu, vv, texel);
      } else {
        float fl = std::floor(lod);
        int l0 = level_number(fl);
        float frac = lod - fl;
        // A level of detail of 2.25 blends levels 2 and 3 with weight 0.25. When clamping makes
        // both equal, the second read is skipped.
        int a = std::max(base, std::min(l0, last)), b = std::max(base, std::min(l0 + 1, last));
        sample_level(st, a, linear, uu, vv, texel);
        if (b != a) {
          float t2[4];
          sample_level(st, b, linear, uu, vv, t2);
          for (int c = 0; c < 4; ++c) texel[c] = texel[c] + (t2[c] - texel[c]) * frac;
        }
      }
    }
    for (int c = 0; c < 4; ++c) out[c][l] = texel[c];
  }
}

QV_LANE_CLONES void sample_texture(const StageSetup& st, const float* u, const float* v, const float (*ddx)[kLanes],
                                   const float (*ddy)[kLanes], uint32_t lanes, float out[4][kLanes]) {
  const SamplerSetup& sm = st.sampler;
  // Null derivatives also take this path: one level, read with the magnification filter for all
  // lanes, whatever the lane mask says.
  if (!sm.needs_lod() || !ddx || !ddy) {
    sample_lanes(st, std::min(sm.max_level, st.texture.levels - 1),
                 sm.mag == D3DTEXF_LINEAR || sm.mag >= D3DTEXF_ANISOTROPIC, u, v, out);
    return;
  }
  // A lane or two (per-lane bias) costs less one by one than as a vector of eight.
  if (__builtin_popcount(lanes) <= 2) {
    sample_mip_reference(st, u, v, ddx, ddy, lanes, out);
    return;
  }
  v8f res[4];
  sample_mip8(st, load8(u), load8(v), load8(ddx[0]), load8(ddx[1]), load8(ddy[0]), load8(ddy[1]), lanes, res);
  for (int c = 0; c < 4; ++c) store8(out[c], res[c]);
}

}  // namespace platform::d3d9
