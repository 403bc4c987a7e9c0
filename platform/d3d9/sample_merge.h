// The tail of one 4 x 2 block for specialised drawers on multisampled targets, or with a
// depth surface whose samples differ from the target's: coverage per sample, depth tested
// per sample (once per pixel when the depth surface has other samples), and a colour
// computed once per pixel blended into every covered sample. Four-sample blocks inside the
// targets are read and written as whole vectors. The results are the general merge's.
#pragma once

#include "platform/d3d9/block_merge.h"
#include "platform/d3d9/sample_block.h"
#include "platform/d3d9/triangle_walk.h"

namespace platform::d3d9 {

// Lanes of the block at (x, y) on a surface width pixels wide at stride samples per pixel
// (sample smp of each), for multisampled surfaces.
QV_LANE_INLINE size_t lane_pixel(int x, int y, size_t width, int lane) {
  return size_t(y + kLaneDy[lane]) * width + size_t(x + kLaneDx[lane]);
}
QV_LANE_INLINE v8u gather_samples(const uint32_t* base, int x, int y, size_t width, unsigned stride, unsigned smp,
                                  uint32_t mask) {
  v8u v = {};
  for (int l = 0; l < kLanes; ++l)
    if ((mask >> l) & 1) v[l] = base[lane_pixel(x, y, width, l) * stride + smp];
  return v;
}
QV_LANE_INLINE void scatter_samples(uint32_t* base, int x, int y, size_t width, unsigned stride, unsigned smp,
                                    uint32_t mask, v8u v) {
  for (int l = 0; l < kLanes; ++l)
    if ((mask >> l) & 1) base[lane_pixel(x, y, width, l) * stride + smp] = v[l];
}

// Which lanes cover each sample of one block, and where its pixels lie.
struct SampleCover {
  int x, y;
  uint32_t cover[kMaxSamples];
  uint32_t live;     // lanes covering any sample
  bool whole;        // a four-sample block inside the targets
  bool depth_whole;  // and its depth surface has four samples too
};

template <int Blend, bool Depth>
struct SampleMerge {
  const DrawState& s;
  const BlockMerge<Blend, Depth>& merge;
  unsigned samples;
  bool ms;  // antialiased: coverage and depth per sample position, else the centre's for all
  unsigned eval_samples;
  const int (*offsets)[2];  // positions walk_blocks evaluates coverage at
  unsigned dstride;
  bool per_sample;  // the depth surface has the target's samples
  unsigned depth_tests;
  v8f dzx[kMaxSamples], dzy[kMaxSamples];  // depth offsets of the sample positions

  QV_LANE_INLINE SampleMerge(const DrawState& state, const BlockMerge<Blend, Depth>& m, Surface* color,
                             Surface* depth, const TriangleSetup& ts)
      : s(state), merge(m) {
    samples = color->samples;
    ms = samples > 1 && s.multisample;
    eval_samples = ms ? samples : 1;
    offsets = sample_offsets(eval_samples);
    dstride = Depth ? depth->samples : 1;
    per_sample = Depth && dstride == samples;
    depth_tests = per_sample ? samples : 1;
    for (unsigned smp = 0; smp < depth_tests; ++smp) {
      // Without antialiasing every sample takes the centre's depth too.
      float ox = samples > 1 && per_sample && ms ? float(offsets[smp][0]) / 256.0f : 0.0f;
      float oy = samples > 1 && per_sample && ms ? float(offsets[smp][1]) / 256.0f : 0.0f;
      dzx[smp] = splat(ts.z.fx * ox);
      dzy[smp] = splat(ts.z.fy * oy);
    }
  }

  // A block as walk_blocks found it, cover_in per evaluated sample.
  QV_LANE_INLINE void begin(SampleCover& b, int x, int y, const uint32_t* cover_in) const {
    b.x = x;
    b.y = y;
    b.live = 0;
    for (unsigned smp = 0; smp < samples; ++smp) {
      b.cover[smp] = cover_in[ms ? smp : 0];
      b.live |= b.cover[smp];
    }
    b.whole = samples == 4 && merge.inside(x, y);
    b.depth_whole = b.whole && per_sample;
  }

  // Calls block(cover, dx, dy) for every block with a covered sample; dx, dy: the lanes'
  // offsets from the triangle's first vertex.
  template <class Block>
  QV_LANE_INLINE void walk(const TriangleSetup& ts, Block&& block) const {
    const v8f x0 = splat(ts.planes.x0), y0 = splat(ts.planes.y0);
    walk_blocks(ts, eval_samples, offsets, [&](int x, int y, const uint32_t* cover, uint32_t)
                                               __attribute__((always_inline)) {
      SampleCover b;
      begin(b, x, y, cover);
      block(b, (splat(float(x)) + kLaneDxf) - x0, (splat(float(y)) + kLaneDyf) - y0);
    });
  }

  // Drops the lanes outside `lanes` from every sample.
  QV_LANE_INLINE void keep(SampleCover& b, uint32_t lanes) const {
    for (unsigned smp = 0; smp < samples; ++smp) b.cover[smp] &= lanes;
  }

  // The depth test of the allowed lanes at centre depth zc (before the bias); failing
  // samples leave the cover.
  QV_LANE_INLINE void depth_test(SampleCover& b, v8f zc, uint32_t allowed) const {
    uint32_t any = 0;
    for (unsigned smp = 0; smp < samples; ++smp) any |= b.cover[smp];
    uint32_t* const dbase = merge.dbase;
    uint32_t* const d0 = dbase + (size_t(b.y) * merge.dwidth + size_t(b.x)) * dstride;
    uint32_t* const d1 = d0 + merge.dwidth * dstride;
    v8u held[kMaxSamples];
    bool held_changed = false;
    if (b.depth_whole) split_samples4(load_samples4(d0, d1), held);
    for (unsigned smp = 0; smp < depth_tests; ++smp) {
      uint32_t lanes = (per_sample ? b.cover[smp] : any) & allowed;
      if (!lanes) continue;
      v8u codes = depth_codes8(zc + dzx[smp] + dzy[smp] + merge.bias, merge.dmax);
      unsigned cell = per_sample ? smp : 0;
      v8u old = b.depth_whole ? held[cell] : gather_samples(dbase, b.x, b.y, merge.dwidth, dstride, cell, lanes);
      uint32_t pass = lane_mask8(compare_as(s.depth_func, codes, old, v8i{}, ~v8i{})) & lanes;
      if (s.depth_write && pass) {
        if (b.depth_whole) {
          held[cell] = lanes_of(pass) ? codes : old;
          held_changed = true;
        } else {
          scatter_samples(dbase, b.x, b.y, merge.dwidth, dstride, cell, pass, codes);
        }
      }
      if (per_sample) {
        b.cover[smp] &= pass | ~lanes;
      } else {
        for (unsigned k = 0; k < samples; ++k) b.cover[k] &= pass | ~lanes;
      }
    }
    if (held_changed) store_samples4(d0, d1, join_samples4(held));
    b.live = 0;
    for (unsigned smp = 0; smp < samples; ++smp) b.live |= b.cover[smp];
  }

  // Blends the saturated colours src into every covered sample.
  QV_LANE_INLINE void write(const SampleCover& b, const v8f src[4]) const {
    uint32_t* const cbase = merge.cbase;
    const size_t cwidth = merge.cwidth;
    const bool read_dst = Blend != kBlockNoBlend || merge.keep_bits != 0;
    v8u packed = {};
    if (Blend == kBlockNoBlend) packed = merge.blend(src, v8u{});
    // The written value of lanes with destinations d (write mask and X8 alpha applied).
    auto merged = [&](v8u d) __attribute__((always_inline)) {
      v8u p = Blend == kBlockNoBlend ? packed : merge.blend(src, d);
      return (p & ~merge.keep) | (d & merge.keep) | merge.force;
    };
    if (b.whole) {
      uint32_t* const c0 = cbase + (size_t(b.y) * cwidth + size_t(b.x)) * 4;
      uint32_t* const c1 = c0 + cwidth * 4;
      const SampleBlock4 dst = load_samples4(c0, c1);
      const uint32_t* cover = b.cover;
      if (cover[0] == cover[1] && cover[0] == cover[2] && cover[0] == cover[3] && samples_uniform4(dst)) {
        // Every pixel's samples agree before and after: blend once per pixel.
        const v8u d = sample_lanes4<0>(dst);
        store_samples4(c0, c1, spread_samples4(lanes_of(cover[0]) ? merged(d) : d));
      } else {
        v8u d[4], out[4];
        split_samples4(dst, d);
        for (int smp = 0; smp < 4; ++smp) out[smp] = lanes_of(cover[smp]) ? merged(d[smp]) : d[smp];
        store_samples4(c0, c1, join_samples4(out));
      }
      return;
    }
    for (unsigned smp = 0; smp < samples; ++smp) {
      uint32_t m = b.cover[smp];
      if (!m) continue;
      v8u d = read_dst ? gather_samples(cbase, b.x, b.y, cwidth, samples, smp, m) : v8u{};
      scatter_samples(cbase, b.x, b.y, cwidth, samples, smp, m, merged(d));
    }
  }
};

}  // namespace platform::d3d9
