#include "platform/d3d9/output_merger.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/resources.h"

namespace platform::d3d9 {

namespace {

uint8_t stencil_op(uint8_t op, uint8_t value, uint8_t ref) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref;
    case D3DSTENCILOP_INCRSAT: return value == 0xFF ? 0xFF : uint8_t(value + 1);
    case D3DSTENCILOP_DECRSAT: return value == 0 ? 0 : uint8_t(value - 1);
    case D3DSTENCILOP_INVERT: return uint8_t(~value);
    case D3DSTENCILOP_INCR: return uint8_t(value + 1);
    case D3DSTENCILOP_DECR: return uint8_t(value - 1);
    default: return value;
  }
}

float fog_factor(const DrawState& s, float d) {
  float f;
  switch (s.fog_table) {
    case D3DFOG_LINEAR:
      f = s.fog_end == s.fog_start ? (d < s.fog_end ? 1.0f : 0.0f) : (s.fog_end - d) / (s.fog_end - s.fog_start);
      break;
    case D3DFOG_EXP: f = expf(-(d * s.fog_density)); break;
    case D3DFOG_EXP2: {
      float e = d * s.fog_density;
      f = expf(-(e * e));
      break;
    }
    default: f = 1.0f;
  }
  return std::min(1.0f, std::max(0.0f, f));
}

// The factor for one channel (c < 3 colour, c == 3 alpha) of a blend.
inline float blend_factor(uint8_t f, int c, const float src[4], const float dst[4], const float constant[4],
                          bool source_side, uint8_t other) {
  switch (f) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return src[c];
    case D3DBLEND_INVSRCCOLOR: return 1.0f - src[c];
    case D3DBLEND_SRCALPHA: return src[3];
    case D3DBLEND_INVSRCALPHA: return 1.0f - src[3];
    case D3DBLEND_DESTALPHA: return dst[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - dst[3];
    case D3DBLEND_DESTCOLOR: return dst[c];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - dst[c];
    case D3DBLEND_SRCALPHASAT: return c == 3 ? 1.0f : std::min(src[3], 1.0f - dst[3]);
    case D3DBLEND_BOTHSRCALPHA: return source_side ? src[3] : 1.0f - src[3];
    case D3DBLEND_BOTHINVSRCALPHA: return source_side ? 1.0f - src[3] : src[3];
    case D3DBLEND_BLENDFACTOR: return constant[c];
    case D3DBLEND_INVBLENDFACTOR: return 1.0f - constant[c];
    default: (void)other; return source_side ? 1.0f : 0.0f;
  }
}

inline float blend_op(uint8_t op, float s, float fs, float d, float fd) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return s * fs - d * fd;
    case D3DBLENDOP_REVSUBTRACT: return d * fd - s * fs;
    case D3DBLENDOP_MIN: return std::min(s, d);
    case D3DBLENDOP_MAX: return std::max(s, d);
    default: return s * fs + d * fd;
  }
}

}  // namespace

MergeContext::MergeContext(const DrawState& state, Surface* color, Surface* depth, bool ccw)
    : s_(state), color_(color), depth_(depth), samples_(color->samples) {
  bool use_depth = depth && (state.depth_test || (state.stencil && depth->has_stencil()));
  if (!use_depth) depth_ = nullptr;
  depth_per_sample_ = depth_ && depth_->samples == samples_;
  depth_width_ = depth_ ? int(depth_->width) : 0;
  depth_height_ = depth_ ? int(depth_->height) : 0;
  depth_max_ = depth_ ? depth_->depth_max() : 0;
  has_stencil_ = depth_ && depth_->has_stencil() && state.stencil;
  face_ = (state.two_sided && ccw) ? 1 : 0;
  const shader::PixelLanes* none = nullptr;
  (void)none;
  early_depth_ = !state.alpha_test && !state.may_discard && !state.writes_depth;
}

void MergeContext::process(PixelBatch& batch, int x, int y, const uint32_t* cover, const float* z, const float* w,
                           const float* fog, const int (*offsets)[2]) {
  static constexpr int kDx[kLanes] = {0, 1, 0, 1, 2, 3, 2, 3};
  static constexpr int kDy[kLanes] = {0, 0, 1, 1, 0, 0, 1, 1};
  int px[kLanes], py[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    px[l] = x + kDx[l];
    py[l] = y + kDy[l];
  }
  float zs[kMaxSamples * kLanes];
  unsigned n = depth_per_sample_ ? samples_ : 1;
  for (unsigned smp = 0; smp < n; ++smp) {
    float ox = samples_ > 1 && depth_per_sample_ ? float(offsets[smp][0]) / 256.0f : 0.0f;
    float oy = samples_ > 1 && depth_per_sample_ ? float(offsets[smp][1]) / 256.0f : 0.0f;
    for (int l = 0; l < kLanes; ++l) zs[smp * kLanes + l] = z[l] + z_plane_dx * ox + z_plane_dy * oy;
  }
  run(batch, px, py, cover, zs, w, fog);
}

void MergeContext::process_scattered(PixelBatch& batch, const int* px, const int* py, const uint32_t* cover,
                                     const float* z, const float* w, const float* fog) {
  float zs[kMaxSamples * kLanes];
  for (unsigned smp = 0; smp < kMaxSamples; ++smp)
    for (int l = 0; l < kLanes; ++l) zs[smp * kLanes + l] = z[l];
  run(batch, px, py, cover, zs, w, fog);
}

void MergeContext::run(PixelBatch& batch, const int* px, const int* py, const uint32_t* cover_in,
                       const float* zs, const float* w, const float* fog) {
  const DrawState& s = s_;
  uint32_t cover[kMaxSamples];
  for (unsigned smp = 0; smp < samples_; ++smp) cover[smp] = cover_in[smp];
  batch.lanes.live = 0;
  for (unsigned smp = 0; smp < samples_; ++smp) batch.lanes.live |= cover[smp];

  // Depth and stencil, per sample (or per pixel when the depth surface's samples differ).
  auto depth_stencil = [&](uint32_t allowed) {
    if (!depth_) return;
    unsigned n = depth_per_sample_ ? samples_ : 1;
    for (unsigned smp = 0; smp < n; ++smp) {
      uint32_t pass_mask = 0;
      uint32_t lanes = depth_per_sample_ ? cover[smp] : 0;
      if (!depth_per_sample_)
        for (unsigned k = 0; k < samples_; ++k) lanes |= cover[k];
      lanes &= allowed;
      for (int l = 0; l < kLanes; ++l) {
        if (!(lanes & (1u << l))) continue;
        size_t i = (size_t(py[l]) * depth_width_ + px[l]) * depth_->samples + (depth_per_sample_ ? smp : 0);
        uint32_t code = depth_code(zs[smp * kLanes + l] + depth_bias, depth_max_);
        bool zpass = !s.depth_test || compare(s.depth_func, code, depth_->depth[i]);
        bool spass = true;
        if (has_stencil_) {
          uint8_t& st = depth_->stencil[i];
          spass = compare(s.stencil_func[face_], s.stencil_ref & s.stencil_mask, st & s.stencil_mask);
          uint8_t op = !spass ? s.stencil_fail[face_] : !zpass ? s.stencil_zfail[face_] : s.stencil_pass[face_];
          uint8_t nv = stencil_op(op, st, s.stencil_ref);
          st = uint8_t((st & ~s.stencil_write_mask) | (nv & s.stencil_write_mask));
        }
        if (zpass && spass) {
          pass_mask |= 1u << l;
          if (s.depth_test && s.depth_write) depth_->depth[i] = code;
        }
      }
      if (depth_per_sample_) {
        cover[smp] &= pass_mask | ~lanes;
      } else {
        for (unsigned k = 0; k < samples_; ++k) cover[k] &= pass_mask | ~lanes;
      }
    }
  };

  if (early_depth_) {
    depth_stencil(~0u);
    uint32_t live = 0;
    for (unsigned smp = 0; smp < samples_; ++smp) live |= cover[smp];
    if (!live) return;
    batch.lanes.live = live;
  }

  // A program that writes depth replaces the interpolated depth of all samples.
  float shaded_z[kMaxSamples * kLanes];
  if (s.writes_depth) {
    for (int l = 0; l < kLanes; ++l) batch.lanes.depth[l] = zs[l];
  }
  s.pixel_stage->shade(s, batch);
  if (s.writes_depth) {
    for (unsigned smp = 0; smp < kMaxSamples; ++smp)
      for (int l = 0; l < kLanes; ++l) shaded_z[smp * kLanes + l] = batch.lanes.depth[l];
    zs = shaded_z;
  }
  uint32_t keep = batch.lanes.live & ~batch.lanes.killed;

  shader::Lanes4& out = batch.lanes.out_color;
  if (s.fog) {
    for (int l = 0; l < kLanes; ++l) {
      float f = s.fog_table == D3DFOG_NONE ? std::min(1.0f, std::max(0.0f, fog[l]))
                                           : fog_factor(s, s.fog_use_w ? w[l] : zs[l]);
      for (int c = 0; c < 3; ++c) out.c[c][l] = f * out.c[c][l] + (1.0f - f) * s.fog_color[c];
    }
  }
  if (s.alpha_test) {
    for (int l = 0; l < kLanes; ++l)
      if (!compare(s.alpha_func, to_byte(out.c[3][l]), s.alpha_ref)) keep &= ~(1u << l);
  }
  for (unsigned smp = 0; smp < samples_; ++smp) cover[smp] &= keep;
  if (!early_depth_) depth_stencil(keep);

  // Blend and write.
  uint32_t mask = s.write_mask;
  if (mask == 0) return;
  uint32_t keep_bits = 0;
  if (!(mask & 1)) keep_bits |= 0x00FF0000u;
  if (!(mask & 2)) keep_bits |= 0x0000FF00u;
  if (!(mask & 4)) keep_bits |= 0x000000FFu;
  if (!(mask & 8)) keep_bits |= 0xFF000000u;
  uint32_t force = s.target_alpha_one ? 0xFF000000u : 0u;
  if (s.target_alpha_one) keep_bits &= 0x00FFFFFFu;
  uint32_t* base = color_->color.data();
  size_t width = color_->width;
  for (int l = 0; l < kLanes; ++l) {
    uint32_t any = 0;
    for (unsigned smp = 0; smp < samples_; ++smp) any |= cover[smp] & (1u << l);
    if (!any) continue;
    float src[4] = {out.c[0][l], out.c[1][l], out.c[2][l], out.c[3][l]};
    for (float& v : src) v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    uint32_t packed_src = (to_byte(src[3]) << 24) | (to_byte(src[0]) << 16) | (to_byte(src[1]) << 8) | to_byte(src[2]);
    for (unsigned smp = 0; smp < samples_; ++smp) {
      if (!(cover[smp] & (1u << l))) continue;
      uint32_t& d = base[(size_t(py[l]) * width + px[l]) * samples_ + smp];
      uint32_t result = packed_src;
      if (s.blend) {
        float dst[4] = {float((d >> 16) & 0xFF) / 255.0f, float((d >> 8) & 0xFF) / 255.0f, float(d & 0xFF) / 255.0f,
                        s.target_alpha_one ? 1.0f : float(d >> 24) / 255.0f};
        float res[4];
        uint8_t sb = s.src_blend, db = s.dst_blend;
        bool both = sb == D3DBLEND_BOTHSRCALPHA || sb == D3DBLEND_BOTHINVSRCALPHA;
        for (int c = 0; c < 3; ++c) {
          float fs = blend_factor(sb, c, src, dst, s.blend_factor, true, db);
          float fd = both ? blend_factor(sb, c, src, dst, s.blend_factor, false, sb)
                          : blend_factor(db, c, src, dst, s.blend_factor, false, sb);
          res[c] = blend_op(s.blend_op, src[c], fs, dst[c], fd);
        }
        uint8_t sa = s.separate_alpha ? s.src_blend_alpha : sb;
        uint8_t da = s.separate_alpha ? s.dst_blend_alpha : db;
        uint8_t oa = s.separate_alpha ? s.blend_op_alpha : s.blend_op;
        bool both_a = sa == D3DBLEND_BOTHSRCALPHA || sa == D3DBLEND_BOTHINVSRCALPHA;
        float fs = blend_factor(sa, 3, src, dst, s.blend_factor, true, da);
        float fd = both_a ? blend_factor(sa, 3, src, dst, s.blend_factor, false, sa)
                          : blend_factor(da, 3, src, dst, s.blend_factor, false, sa);
        res[3] = blend_op(oa, src[3], fs, dst[3], fd);
        result = (to_byte(res[3]) << 24) | (to_byte(res[0]) << 16) | (to_byte(res[1]) << 8) | to_byte(res[2]);
      }
      d = ((result & ~keep_bits) | (d & keep_bits)) | force;
    }
  }
}

}  // namespace platform::d3d9
