// Texture sampling: addressing modes, point and bilinear filters, mip selection.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/lanes.h"

namespace platform::d3d9 {

bool SamplerSetup::needs_lod() const { return mip != D3DTEXF_NONE || min != mag; }

namespace {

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

// Texel coordinate as an integer, saturating far outside values so the addressing stays exact.
inline int texel_floor(float x) {
  x = x > -1.0e8f ? x : -1.0e8f;  // NaN too
  x = x < 1.0e8f ? x : 1.0e8f;
  int i = int(x);
  return i - (float(i) > x ? 1 : 0);
}

inline uint32_t to_byte_unit(float v) { return uint32_t(v * 255.0f + 0.5f); }

inline void fetch(const StageSetup& st, int level, int x, int y, float out[4]) {
  const TextureView& t = st.texture;
  int w = int(t.width[level]), h = int(t.height[level]);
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
  if (st.sampler.srgb)
    for (int c = 0; c < 3; ++c) out[c] = out[c] <= 0.04045f ? out[c] / 12.92f : powf((out[c] + 0.055f) / 1.055f, 2.4f);
}

inline void sample_level(const StageSetup& st, int level, bool linear, float u, float v, float out[4]) {
  float fx = u * float(st.texture.width[level]), fy = v * float(st.texture.height[level]);
  if (!linear) {
    fetch(st, level, texel_floor(fx), texel_floor(fy), out);
    return;
  }
  fx -= 0.5f;
  fy -= 0.5f;
  int x0 = texel_floor(fx), y0 = texel_floor(fy);
  float ax = fx - std::floor(fx), ay = fy - std::floor(fy);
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

// Texel indices along one axis for all lanes, addressed; -1 marks the border.
template <uint8_t Mode>
QV_LANE_INLINE void address_lanes(const int* in, int n, int* out) {
  for (int l = 0; l < kLanes; ++l) out[l] = address(in[l], n, Mode);
}

QV_LANE_INLINE void address_all(const int* in, int n, uint8_t mode, int* out) {
  if (mode == D3DTADDRESS_WRAP && (n & (n - 1)) == 0) {
    for (int l = 0; l < kLanes; ++l) out[l] = in[l] & (n - 1);
    return;
  }
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      address_lanes<D3DTADDRESS_MIRROR>(in, n, out);
      break;
    case D3DTADDRESS_CLAMP:
      address_lanes<D3DTADDRESS_CLAMP>(in, n, out);
      break;
    case D3DTADDRESS_BORDER:
      address_lanes<D3DTADDRESS_BORDER>(in, n, out);
      break;
    case D3DTADDRESS_MIRRORONCE:
      address_lanes<D3DTADDRESS_MIRRORONCE>(in, n, out);
      break;
    default:
      address_lanes<D3DTADDRESS_WRAP>(in, n, out);
      break;
  }
}

// Texels at addressed (x, y) per lane, packed; border where either index is -1.
QV_LANE_INLINE v8u gather_packed(const StageSetup& st, int level, const int* x, const int* y, uint32_t lanes) {
  const TextureView& t = st.texture;
  const uint32_t* texels = t.level[level];
  size_t w = t.width[level];
  uint32_t border = (to_byte_unit(st.sampler.border[3]) << 24) | (to_byte_unit(st.sampler.border[0]) << 16) |
                    (to_byte_unit(st.sampler.border[1]) << 8) | to_byte_unit(st.sampler.border[2]);
  // Addressed indices are inside the level for every lane (dead lanes too), so only the
  // border mode needs a test per texel.
  (void)lanes;
  uint32_t p[kLanes];
  bool border_mode = st.sampler.address_u == D3DTADDRESS_BORDER || st.sampler.address_v == D3DTADDRESS_BORDER;
  if (!border_mode) {
    int idx[kLanes];
    for (int l = 0; l < kLanes; ++l) idx[l] = y[l] * int(w) + x[l];
    for (int l = 0; l < kLanes; ++l) p[l] = texels[idx[l]];
    if (t.alpha_one)
      for (uint32_t& v : p) v |= 0xFF000000u;
  } else {
    for (int l = 0; l < kLanes; ++l)
      p[l] = x[l] >= 0 && y[l] >= 0 ? texels[size_t(y[l]) * w + x[l]] | (t.alpha_one ? 0xFF000000u : 0u) : border;
  }
  return load8u(p);
}

// The same as floats, decoded from sRGB where the sampler asks.
QV_LANE_INLINE void gather(const StageSetup& st, int level, const int* x, const int* y, uint32_t lanes,
                           float out[4][kLanes]) {
  v8u packed = gather_packed(st, level, x, y, lanes);
  store8(out[0], channel8(packed, 16));
  store8(out[1], channel8(packed, 8));
  store8(out[2], channel8(packed, 0));
  store8(out[3], channel8(packed, 24));
  if (st.sampler.srgb)
    for (int c = 0; c < 3; ++c)
      for (int l = 0; l < kLanes; ++l) {
        float v = out[c][l];
        out[c][l] = v <= 0.04045f ? v / 12.92f : powf((v + 0.055f) / 1.055f, 2.4f);
      }
}

// One level for all lanes, without a level of detail.
QV_LANE_INLINE void sample_lanes(const StageSetup& st, int level, bool linear, const float* u, const float* v,
                                 uint32_t lanes, float out[4][kLanes]) {
  int w = int(st.texture.width[level]), h = int(st.texture.height[level]);
  // Texel positions, their floors (saturated far outside so addressing stays exact) and weights.
  v8f uu = load8(u), vv = load8(v);
  uu = uu == uu ? uu : splat(0.0f);
  vv = vv == vv ? vv : splat(0.0f);
  v8f off = splat(linear ? 0.5f : 0.0f);
  v8f fx = max8(min8(uu * splat(float(w)) - off, splat(1.0e8f)), splat(-1.0e8f));
  v8f fy = max8(min8(vv * splat(float(h)) - off, splat(1.0e8f)), splat(-1.0e8f));
  v8i tx = __builtin_convertvector(fx, v8i), ty = __builtin_convertvector(fy, v8i);
  tx += (v8i)(__builtin_convertvector(tx, v8f) > fx);  // true is -1: round toward minus infinity
  ty += (v8i)(__builtin_convertvector(ty, v8f) > fy);
  int ix[kLanes], iy[kLanes];
  std::memcpy(ix, &tx, sizeof ix);
  std::memcpy(iy, &ty, sizeof iy);
  int ax[kLanes], ay[kLanes];
  if (!linear) {
    address_all(ix, w, st.sampler.address_u, ax);
    address_all(iy, h, st.sampler.address_v, ay);
    gather(st, level, ax, ay, lanes, out);
    return;
  }
  v8f wx = fx - __builtin_convertvector(tx, v8f), wy = fy - __builtin_convertvector(ty, v8f);
  int bx[kLanes], by[kLanes], ix1[kLanes], iy1[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    ix1[l] = ix[l] + 1;
    iy1[l] = iy[l] + 1;
  }
  address_all(ix, w, st.sampler.address_u, ax);
  address_all(ix1, w, st.sampler.address_u, bx);
  address_all(iy, h, st.sampler.address_v, ay);
  address_all(iy1, h, st.sampler.address_v, by);
  if (!st.sampler.srgb) {
    // Texels stay packed in registers until each channel is filtered (same operations).
    v8u p00 = gather_packed(st, level, ax, ay, lanes), p10 = gather_packed(st, level, bx, ay, lanes);
    v8u p01 = gather_packed(st, level, ax, by, lanes), p11 = gather_packed(st, level, bx, by, lanes);
    static constexpr int kShift[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
      v8f a = channel8(p00, kShift[c]), b = channel8(p10, kShift[c]);
      v8f cc = channel8(p01, kShift[c]), d = channel8(p11, kShift[c]);
      v8f top = a + (b - a) * wx;
      v8f bottom = cc + (d - cc) * wx;
      store8(out[c], top + (bottom - top) * wy);
    }
    return;
  }
  float t00[4][kLanes], t10[4][kLanes], t01[4][kLanes], t11[4][kLanes];
  gather(st, level, ax, ay, lanes, t00);
  gather(st, level, bx, ay, lanes, t10);
  gather(st, level, ax, by, lanes, t01);
  gather(st, level, bx, by, lanes, t11);
  for (int c = 0; c < 4; ++c) {
    v8f a = load8(t00[c]), b = load8(t10[c]), cc = load8(t01[c]), d = load8(t11[c]);
    v8f top = a + (b - a) * wx;
    v8f bottom = cc + (d - cc) * wx;
    store8(out[c], top + (bottom - top) * wy);
  }
}

}  // namespace

QV_LANE_CLONES void sample_texture(const StageSetup& st, const float* u, const float* v, const float (*ddx)[kLanes],
                                   const float (*ddy)[kLanes], uint32_t lanes, float out[4][kLanes]) {
  const SamplerSetup& sm = st.sampler;
  int last = st.texture.levels - 1;
  int base = std::min(sm.max_level, last);
  bool need_lod = sm.needs_lod() && ddx && ddy;
  if (!need_lod) {
    sample_lanes(st, base, sm.mag == D3DTEXF_LINEAR || sm.mag >= D3DTEXF_ANISOTROPIC, u, v, lanes, out);
    return;
  }
  for (int l = 0; l < kLanes; ++l) {
    float texel[4] = {0, 0, 0, 1};
    if (lanes & (1u << l)) {
      float uu = u[l], vv = v[l];
      if (!std::isfinite(uu)) uu = 0.0f;
      if (!std::isfinite(vv)) vv = 0.0f;
      if (!need_lod) {
        sample_level(st, base, sm.mag == D3DTEXF_LINEAR || sm.mag >= D3DTEXF_ANISOTROPIC, uu, vv, texel);
      } else {
        float w0 = float(st.texture.width[0]), h0 = float(st.texture.height[0]);
        float ax = ddx[0][l] * w0, ay = ddx[1][l] * h0, bx = ddy[0][l] * w0, by = ddy[1][l] * h0;
        float len2 = std::max(ax * ax + ay * ay, bx * bx + by * by);
        float lod = len2 > 0.0f ? 0.5f * std::log2(len2) : -1000.0f;
        if (!std::isfinite(lod)) lod = lod > 0 ? 1000.0f : -1000.0f;
        lod += sm.lod_bias;
        bool magnify = lod <= 0.0f;
        uint8_t filter = magnify ? sm.mag : sm.min;
        bool linear = filter == D3DTEXF_LINEAR || filter >= D3DTEXF_ANISOTROPIC;
        if (sm.mip == D3DTEXF_NONE || magnify) {
          sample_level(st, base, linear, uu, vv, texel);
        } else if (sm.mip == D3DTEXF_POINT) {
          int level = int(std::floor(lod + 0.5f));
          level = std::max(base, std::min(level, last));
          sample_level(st, level, linear, uu, vv, texel);
        } else {
          float fl = std::floor(lod);
          int l0 = int(fl);
          float frac = lod - fl;
          int a = std::max(base, std::min(l0, last)), b = std::max(base, std::min(l0 + 1, last));
          sample_level(st, a, linear, uu, vv, texel);
          if (b != a) {
            float t2[4];
            sample_level(st, b, linear, uu, vv, t2);
            for (int c = 0; c < 4; ++c) texel[c] = texel[c] + (t2[c] - texel[c]) * frac;
          }
        }
      }
    }
    for (int c = 0; c < 4; ++c) out[c][l] = texel[c];
  }
}

}  // namespace platform::d3d9
