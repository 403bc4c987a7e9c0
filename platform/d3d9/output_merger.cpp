/*
 * Takes batches of eight lanes from coverage to the colour surface: depth and stencil, shading,
 * fog, alpha test, blending and the masked write. The two process functions lay out pixel
 * positions and per-sample depths, say through block_ whether the lanes form a 4 x 2 block, and
 * hand over to run. Coverage travels as one lane mask per sample, and later steps only clear bits
 * in it. The constructor fixes what holds for the whole context, above all whether depth is tested
 * before shading or after it.
 */
#include "platform/d3d9/output_merger.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/blend_lanes.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/resources.h"

namespace platform::d3d9 {

namespace {

// The saturating forms stop at 0xFF and 0 while INCR and DECR wrap, so 0xFF goes to 0 and 0 to
// 0xFF. An unlisted operation leaves the value alone.
uint8_t stencil_op(uint8_t op, uint8_t value, uint8_t ref) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return 0;
    case D3DSTENCILOP_REPLACE:
      return ref;
    case D3DSTENCILOP_INCRSAT:
      return value == 0xFF ? 0xFF : uint8_t(value + 1);
    case D3DSTENCILOP_DECRSAT:
      return value == 0 ? 0 : uint8_t(value - 1);
    case D3DSTENCILOP_INVERT:
      return uint8_t(~value);
    case D3DSTENCILOP_INCR:
      return uint8_t(value + 1);
    case D3DSTENCILOP_DECR:
      return uint8_t(value - 1);
    default:
      return value;
  }
}

}  // namespace

// A factor of 1 leaves the pixel's colour and 0 gives pure fog. Linear fog from 10 to 20 at d =
// 12.5 gives 7.5 / 10 = 0.75; equal start and end would divide by zero, so that case is a step at
// the end distance.
float fog_factor(const DrawState& s, float d) {
  float f;
  switch (s.fog_table) {
    case D3DFOG_LINEAR:
      f = s.fog_end == s.fog_start ? (d < s.fog_end ? 1.0f : 0.0f) : (s.fog_end - d) / (s.fog_end - s.fog_start);
      break;
    case D3DFOG_EXP:
      f = expf(-(d * s.fog_density));
      break;
    case D3DFOG_EXP2: {
      float e = d * s.fog_density;
      f = expf(-(e * e));
      break;
    }
    default:
      f = 1.0f;
  }
  // The argument order matters: max(0, NaN) yields 0 here, so a NaN factor ends as full fog.
  return std::min(1.0f, std::max(0.0f, f));
}

namespace {

// A compare function over all lanes, as a lane mask.
QV_LANE_INLINE uint32_t compare_lanes(uint8_t func, const uint32_t* a, const uint32_t* b) {
  // Bit l holds the result of lane l. Unused lanes are compared too, so the caller must mask the
  // result.
  uint32_t m = 0;
  switch (func) {
    case D3DCMP_NEVER:
      break;
    case D3DCMP_LESS:
      for (int l = 0; l < kLanes; ++l) m |= uint32_t(a[l] < b[l]) << l;
      break;
    case D3DCMP_EQUAL:
      for (int l = 0; l < kLanes; ++l) m |= uint32_t(a[l] == b[l]) << l;
      break;
    case D3DCMP_LESSEQUAL:
      for (int l = 0; l < kLanes; ++l) m |= uint32_t(a[l] <= b[l]) << l;
      break;
    case D3DCMP_GREATER:
      for (int l = 0; l < kLanes; ++l) m |= uint32_t(a[l] > b[l]) << l;
      break;
    case D3DCMP_NOTEQUAL:
      for (int l = 0; l < kLanes; ++l) m |= uint32_t(a[l] != b[l]) << l;
      break;
    case D3DCMP_GREATEREQUAL:
      for (int l = 0; l < kLanes; ++l) m |= uint32_t(a[l] >= b[l]) << l;
      break;
    default:
      m = 0xFFu;
      break;
  }
  return m;
}

}  // namespace

// Zero and negative inputs take the linear piece, so powf never sees a negative base.
float srgb_from_linear(float x) { return x <= 0.0031308f ? x * 12.92f : 1.055f * powf(x, 1.0f / 2.4f) - 0.055f; }

// Alpha passes through unchanged; the loop encodes blue, green and red in turn. A channel of 128
// is 0.502, encodes to about 0.737 and rounds to 188.
D3DCOLOR srgb_encoded(D3DCOLOR color) {
  D3DCOLOR out = color & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    float x = srgb_from_linear(float((color >> shift) & 0xFFu) * (1.0f / 255.0f));
    out |= DWORD(std::min(1.0f, std::max(0.0f, x)) * 255.0f + 0.5f) << shift;
  }
  return out;
}

MergeContext::MergeContext(const DrawState& state, Surface* color, Surface* depth, bool ccw)
    : s_(state), color_(color), depth_(depth), samples_(color->samples) {
  bool use_depth = depth && (state.depth_test || (state.stencil && depth->has_stencil()));
  // A null depth_ makes run skip the whole depth and stencil step, so the surface is dropped when
  // no enabled test can use it.
  if (!use_depth) depth_ = nullptr;
  // With differing sample counts the test runs once per pixel, on the depth surface's first
  // sample, and its result applies to all colour samples.
  depth_per_sample_ = depth_ && depth_->samples == samples_;
  depth_width_ = depth_ ? int(depth_->width) : 0;
  depth_height_ = depth_ ? int(depth_->height) : 0;
  depth_max_ = depth_ ? depth_->depth_max() : 0;
  has_stencil_ = depth_ && depth_->has_stencil() && state.stencil;
  face_ = (state.two_sided && ccw) ? 1 : 0;
  const shader::PixelLanes* none = nullptr;
  (void)none;
  // Testing early also writes depth and stencil early, which is right only if no later step can
  // reject the pixel or change its depth.
  early_depth_ = !state.alpha_test && !state.may_discard && !state.writes_depth;
}

void MergeContext::process(PixelBatch& batch, int x, int y, const uint32_t* cover, const float* z, const float* w,
                           const float* fog, const int (*offsets)[2]) {
  // Lane order is two 2 x 2 quads side by side, so lane 5 is at (x + 3, y). It must agree with
  // load_block and store_block, which run uses on the same lanes.
  static constexpr int kDx[kLanes] = {0, 1, 0, 1, 2, 3, 2, 3};
  static constexpr int kDy[kLanes] = {0, 0, 1, 1, 0, 0, 1, 1};
  int px[kLanes], py[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    px[l] = x + kDx[l];
    py[l] = y + kDy[l];
  }
  block_ = true;
  block_x_ = x;
  block_y_ = y;
  float zs[kMaxSamples * kLanes];
  unsigned n = depth_per_sample_ ? samples_ : 1;
  for (unsigned smp = 0; smp < n; ++smp) {
    // Offsets are in 1/256 pixel: 64 with a slope of 0.02 per pixel moves the depth by 0.25 * 0.02
    // = 0.005. Without per-sample depth only the first eight entries of zs are filled, and run
    // reads no others.
    float ox = samples_ > 1 && depth_per_sample_ ? float(offsets[smp][0]) / 256.0f : 0.0f;
    float oy = samples_ > 1 && depth_per_sample_ ? float(offsets[smp][1]) / 256.0f : 0.0f;
    store8(&zs[smp * kLanes], load8(z) + splat(z_plane_dx * ox) + splat(z_plane_dy * oy));
  }
  run(batch, px, py, cover, zs, w, fog);
}

// For lanes at unrelated pixels: every sample gets the pixel's own depth, and block_ stays false
// to keep run off the adjacent-row paths. Live lanes need distinct pixels, because run reads all
// destinations before writing any.
void MergeContext::process_scattered(PixelBatch& batch, const int* px, const int* py, const uint32_t* cover,
                                     const float* z, const float* w, const float* fog) {
  float zs[kMaxSamples * kLanes];
  for (unsigned smp = 0; smp < kMaxSamples; ++smp)
    for (int l = 0; l < kLanes; ++l) zs[smp * kLanes + l] = z[l];
  block_ = false;
  run(batch, px, py, cover, zs, w, fog);
}

QV_LANE_CLONES void MergeContext::run(PixelBatch& batch, const int* px, const int* py, const uint32_t* cover_in,
                                      const float* zs, const float* w, const float* fog) {
  const DrawState& s = s_;
  uint32_t cover[kMaxSamples];
  for (unsigned smp = 0; smp < samples_; ++smp) cover[smp] = cover_in[smp];
  // A pixel is shaded once if at least one of its samples is covered.
  batch.lanes.live = 0;
  for (unsigned smp = 0; smp < samples_; ++smp) batch.lanes.live |= cover[smp];

  // Depth and stencil, per sample (or per pixel when the depth surface's samples differ).
  auto depth_stencil = [&](uint32_t allowed) __attribute__((always_inline)) {
    if (!depth_) return;
    unsigned n = depth_per_sample_ ? samples_ : 1;
    for (unsigned smp = 0; smp < n; ++smp) {
      uint32_t pass_mask = 0;
      uint32_t lanes = depth_per_sample_ ? cover[smp] : 0;
      if (!depth_per_sample_)
        for (unsigned k = 0; k < samples_; ++k) lanes |= cover[k];
      lanes &= allowed;
      if (!has_stencil_ && s.depth_test) {
        // Depth only: codes for all lanes, one compare function for the batch.
        uint32_t codes[kLanes], old[kLanes];
        uint32_t* cell[kLanes];
        store8u(codes, depth_codes8(load8(&zs[smp * kLanes]) + splat(depth_bias), depth_max_));
        // Four neighbouring cells are four neighbouring pixels only with one sample per pixel. All
        // eight lanes must be live, since whole rows are loaded and stored.
        if (lanes == 0xFFu && block_ && depth_->samples == 1) {
          // A whole 4 x 2 block: compare and write in vectors, no per-lane branches.
          uint32_t* r0 = &depth_->depth[size_t(block_y_) * depth_width_ + block_x_];
          uint32_t* r1 = r0 + depth_width_;
          v8u vc = load8u(codes);
          v8u vo = load_block(r0, r1);
          v8i pass = compare_as(s.depth_func, vc, vo, v8i{}, ~v8i{});
          pass_mask = lane_mask8(pass);
          if (s.depth_write && pass_mask) {
            // The store covers all eight cells, so failing lanes get their old codes back.
            store_block(r0, r1, ((v8u)pass & vc) | (~(v8u)pass & vo));
          }
          goto depth_done;
        }
        for (int l = 0; l < kLanes; ++l) {
          // Lanes outside the mask get no pointer, so their coordinates, which may lie off the
          // surface, are never used as an index.
          cell[l] = (lanes >> l) & 1 ? &depth_->depth[(size_t(py[l]) * depth_width_ + px[l]) * depth_->samples +
                                                      (depth_per_sample_ ? smp : 0)]
                                     : nullptr;
          old[l] = cell[l] ? *cell[l] : 0;
        }
        pass_mask = compare_lanes(s.depth_func, codes, old) & lanes;
        if (s.depth_write)
          for (int l = 0; l < kLanes; ++l)
            if ((pass_mask >> l) & 1) *cell[l] = codes[l];
      depth_done:;
      } else {
        // Only stencil work gets here, as the constructor drops a surface with neither test
        // active. The stencil value is updated even when a test fails, so lanes go one by one.
        for (int l = 0; l < kLanes; ++l) {
          if (!(lanes & (1u << l))) continue;
          size_t i = (size_t(py[l]) * depth_width_ + px[l]) * depth_->samples + (depth_per_sample_ ? smp : 0);
          uint32_t code = depth_code(zs[smp * kLanes + l] + depth_bias, depth_max_);
          bool zpass = !s.depth_test || compare(s.depth_func, code, depth_->depth[i]);
          bool spass = true;
          if (has_stencil_) {
            uint8_t& st = depth_->stencil[i];
            spass = compare(s.stencil_func[face_], s.stencil_ref & s.stencil_mask, st & s.stencil_mask);
            // A stencil failure takes precedence; the depth result picks between the other two
            // operations only once the stencil test has passed.
            uint8_t op = !spass ? s.stencil_fail[face_] : !zpass ? s.stencil_zfail[face_] : s.stencil_pass[face_];
            uint8_t nv = stencil_op(op, st, s.stencil_ref);
            // Only bits in the write mask change: old 0xA5, new 0x3C and mask 0x0F give 0xAC.
            st = uint8_t((st & ~s.stencil_write_mask) | (nv & s.stencil_write_mask));
          }
          if (zpass && spass) {
            pass_mask |= 1u << l;
            if (s.depth_test && s.depth_write) depth_->depth[i] = code;
          }
        }
      }
      if (depth_per_sample_) {
        cover[smp] &= pass_mask | ~lanes;
      } else {
        for (unsigned k = 0; k < samples_; ++k) cover[k] &= pass_mask | ~lanes;
      }
    }
  };

  // A batch that is wholly hidden returns before the cost of shading, and a partly hidden one is
  // shaded with fewer live lanes.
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
    // The late depth test reads zs by sample, so the program's one depth per pixel is copied to
    // every slot. Fog by depth then sees it as well.
    for (unsigned smp = 0; smp < kMaxSamples; ++smp)
      for (int l = 0; l < kLanes; ++l) shaded_z[smp * kLanes + l] = batch.lanes.depth[l];
    zs = shaded_z;
  }
  // Read after shade, which is where a program can mark lanes as killed.
  uint32_t keep = batch.lanes.live & ~batch.lanes.killed;

  shader::Lanes4& out = batch.lanes.out_color;
  if (s.fog) {
    for (int l = 0; l < kLanes; ++l) {
      // Without a fog table the factor comes ready in fog; otherwise it is computed from w or from
      // the first sample's depth. Alpha is left out of the mix, so the alpha test below sees the
      // shaded value.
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
  // Runs after the kill and alpha masks are applied, so rejected pixels leave depth and stencil
  // untouched.
  if (!early_depth_) depth_stencil(keep);

  // Blend and write.
  uint32_t mask = s.write_mask;
  if (mask == 0) return;
  // Collects the destination bits to preserve: a mask of 7 writes red, green and blue and gives
  // 0xFF000000, keeping alpha. A target with alpha fixed at one has those bits forced on instead,
  // whatever the mask says.
  uint32_t keep_bits = 0;
  if (!(mask & 1)) keep_bits |= 0x00FF0000u;
  if (!(mask & 2)) keep_bits |= 0x0000FF00u;
  if (!(mask & 4)) keep_bits |= 0x000000FFu;
  if (!(mask & 8)) keep_bits |= 0xFF000000u;
  uint32_t force = s.target_alpha_one ? 0xFF000000u : 0u;
  if (s.target_alpha_one) keep_bits &= 0x00FFFFFFu;
  uint32_t* base = color_->color.data();
  size_t width = color_->width;
  uint32_t any = 0;
  for (unsigned smp = 0; smp < samples_; ++smp) any |= cover[smp];
  if (!any) return;
  v8f src[4] = {sat8(load8(out.c[0])), sat8(load8(out.c[1])), sat8(load8(out.c[2])), sat8(load8(out.c[3]))};
  // Without blending the result is the same for all samples, so it is encoded and packed once.
  // With blending it depends on each destination, and blend_lanes receives the sRGB flag instead.
  if (s.srgb_write && !s.blend) encode_srgb(src);
  uint32_t packed[kLanes];
  if (!s.blend) store8u(packed, pack8(src[0], src[1], src[2], src[3]));
  for (unsigned smp = 0; smp < samples_; ++smp) {
    uint32_t m = cover[smp];
    if (!m) continue;
    if (m == 0xFFu && block_ && samples_ == 1) {
      // A whole 4 x 2 block: two rows of four adjacent pixels.
      uint32_t* r0 = &base[size_t(block_y_) * width + block_x_];
      uint32_t* r1 = r0 + width;
      v8u d = load_block(r0, r1);
      v8u p = s.blend ? blend_lanes(s, src, d, s.srgb_write) : load8u(packed);
      v8u o = (p & ~splatu(keep_bits)) | (d & splatu(keep_bits)) | splatu(force);
      store_block(r0, r1, o);
      continue;
    }
    uint32_t* px_ptr[kLanes];
    uint32_t dst_packed[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      px_ptr[l] = (m >> l) & 1 ? &base[(size_t(py[l]) * width + px[l]) * samples_ + smp] : nullptr;
      dst_packed[l] = px_ptr[l] ? *px_ptr[l] : 0u;
    }
    // Blended anew for each sample, since the samples of a pixel can hold different colours; src
    // stays unmodified for the next one.
    if (s.blend) store8u(packed, blend_lanes(s, src, load8u(dst_packed), s.srgb_write));
    for (int l = 0; l < kLanes; ++l)
      if (px_ptr[l]) *px_ptr[l] = ((packed[l] & ~keep_bits) | (dst_packed[l] & keep_bits)) | force;
  }
}

}  // namespace platform::d3d9
