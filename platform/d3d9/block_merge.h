// The depth test and the colour write of one 4 x 2 block for specialised triangle drawers:
// one-sample targets, no stencil, fog or sRGB write, every blend. Blocks that
// lie in the tile and in the targets are read and written as two rows; the others lane by
// lane. The results are those of the general merge for the same states.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/d3d9/blend_lanes.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/output_merger.h"
#include "platform/d3d9/raster.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/triangle_walk.h"

namespace platform::d3d9 {

// SRCALPHA with INVSRCALPHA or ONE, ADD, without a switch per channel; any other factors,
// operations and separate alpha through blend_lanes.
enum BlockBlend { kBlockNoBlend, kBlockAlphaBlend, kBlockAdditive, kBlockOtherBlend, kBlockBlends };

// The blend kind of a state (whose written colour is not sRGB encoded).
inline int block_blend_of(const DrawState& s) {
  if (!s.blend) return kBlockNoBlend;
  if (s.separate_alpha || s.blend_op != D3DBLENDOP_ADD || s.src_blend != D3DBLEND_SRCALPHA) return kBlockOtherBlend;
  if (s.dst_blend == D3DBLEND_INVSRCALPHA) return kBlockAlphaBlend;
  if (s.dst_blend == D3DBLEND_ONE) return kBlockAdditive;
  return kBlockOtherBlend;
}

// Lanes of a 4 x 2 block one by one, for blocks that reach outside what a tile may touch.
QV_LANE_INLINE v8u load_lanes(const uint32_t* base, size_t width, int x, int y, uint32_t mask) {
  v8u v = {};
  for (int l = 0; l < kLanes; ++l)
    if ((mask >> l) & 1) v[l] = base[size_t(y + kLaneDy[l]) * width + size_t(x + kLaneDx[l])];
  return v;
}
QV_LANE_INLINE void store_lanes(uint32_t* base, size_t width, int x, int y, uint32_t mask, v8u v) {
  for (int l = 0; l < kLanes; ++l)
    if ((mask >> l) & 1) base[size_t(y + kLaneDy[l]) * width + size_t(x + kLaneDx[l])] = v[l];
}

// Per-triangle values of the tail, set up once; Depth: the state tests depth.
template <int Blend, bool Depth>
struct BlockMerge {
  const DrawState& state;
  uint32_t* dbase = nullptr;
  size_t dwidth = 0;
  uint32_t dmax = 0;
  uint8_t depth_func = D3DCMP_ALWAYS;
  bool depth_write = false;
  v8f bias;
  uint32_t* cbase;
  size_t cwidth;
  uint32_t keep_bits = 0;
  v8u keep, force;
  bool alpha_one;
  int rx0, rx1, ry1;  // whole blocks in [rx0, rx1) x [.., ry1) are read and written as rows

  // z_plane: the triangle's depth plane, for the slope bias.
  QV_LANE_INLINE BlockMerge(const DrawState& s, Surface* color, Surface* depth, const TileRect& t,
                            const Plane& z_plane)
      : state(s) {
    bias = splat(s.depth_bias + s.slope_bias * std::max(std::fabs(z_plane.fx), std::fabs(z_plane.fy)));
    rx1 = std::min<int>(t.x1, int(color->width));
    ry1 = std::min<int>(t.y1, int(color->height));
    rx0 = t.x0;
    if (Depth) {
      dbase = depth->depth.data();
      dwidth = depth->width;
      dmax = depth->depth_max();
      depth_func = s.depth_func;
      depth_write = s.depth_write;
      rx1 = std::min<int>(rx1, int(depth->width));
      ry1 = std::min<int>(ry1, int(depth->height));
    }
    if (!(s.write_mask & 1)) keep_bits |= 0x00FF0000u;
    if (!(s.write_mask & 2)) keep_bits |= 0x0000FF00u;
    if (!(s.write_mask & 4)) keep_bits |= 0x000000FFu;
    if (!(s.write_mask & 8)) keep_bits |= 0xFF000000u;
    if (s.target_alpha_one) keep_bits &= 0x00FFFFFFu;
    keep = splatu(keep_bits);
    force = splatu(s.target_alpha_one ? 0xFF000000u : 0u);
    alpha_one = s.target_alpha_one;
    cbase = color->color.data();
    cwidth = color->width;
  }

  QV_LANE_INLINE bool inside(int x, int y) const { return x >= rx0 && x + 3 < rx1 && y + 1 < ry1; }

  // Lanes of mask whose depth z (before the bias) passes; writes the passing codes.
  QV_LANE_INLINE uint32_t depth_test(int x, int y, bool in, v8f z, uint32_t mask) const {
    v8u codes = depth_codes8(z + bias, dmax);
    uint32_t* d0 = dbase + size_t(y) * dwidth + x;
    v8u old = in ? load_block(d0, d0 + dwidth) : load_lanes(dbase, dwidth, x, y, mask);
    uint32_t pass = lane_mask8(compare_as(depth_func, codes, old, v8i{}, ~v8i{})) & mask;
    if (depth_write && pass) {
      v8u merged = lanes_of(pass) ? codes : old;
      if (in)
        store_block(d0, d0 + dwidth, merged);
      else
        store_lanes(dbase, dwidth, x, y, pass, merged);
    }
    return pass;
  }

  // The saturated colours src blended with the packed destinations d.
  QV_LANE_INLINE v8u blend(const v8f src[4], v8u d) const {
    if (Blend == kBlockNoBlend) return pack8(src[0], src[1], src[2], src[3]);
    if (Blend == kBlockOtherBlend) return blend_lanes(state, src, d, false);
    v8f dst[4], res[4];
    unpack8(d, alpha_one, dst);
    v8f fs = src[3], fd = splat(1.0f) - src[3];
    for (int c = 0; c < 4; ++c) res[c] = Blend == kBlockAlphaBlend ? src[c] * fs + dst[c] * fd : src[c] * fs + dst[c];
    return pack8(res[0], res[1], res[2], res[3]);
  }

  // Blends the saturated colours src of the mask's lanes and writes them through the mask.
  QV_LANE_INLINE void write(int x, int y, bool in, uint32_t mask, const v8f src[4]) const {
    write_with(x, y, in, mask, [&](v8u d) __attribute__((always_inline)) { return blend(src, d); });
  }

  // The same write where the caller has the blended colours: blended(d) packs them from the
  // packed destinations d (read where the blend, the write mask or the lanes need them).
  template <class Blended>
  QV_LANE_INLINE void write_with(int x, int y, bool in, uint32_t mask, Blended&& blended) const {
    uint32_t* c0 = cbase + size_t(y) * cwidth + x;
    const bool read_dst = Blend != kBlockNoBlend || keep_bits != 0 || mask != 0xFFu || !in;
    v8u d = {};
    if (read_dst) d = in ? load_block(c0, c0 + cwidth) : load_lanes(cbase, cwidth, x, y, mask);
    // Every channel written (the common case) needs none of the destination's bits.
    v8u out = (keep_bits ? (blended(d) & ~keep) | (d & keep) : blended(d)) | force;
    if (!in)
      store_lanes(cbase, cwidth, x, y, mask, out);
    else
      store_block(c0, c0 + cwidth, mask == 0xFFu ? out : lanes_of(mask) ? out : d);
  }
};

}  // namespace platform::d3d9
