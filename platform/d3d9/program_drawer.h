// The pixel-program triangle drawers of shader_pixel_path.h: one template per blend kind,
// depth test and sample case, built for the baseline and for AVX2.
#pragma once

#include <cmath>
#include <cstring>

#include "platform/d3d9/block_merge.h"
#include "platform/d3d9/jit/compiled_pixels.h"
#include "platform/d3d9/sample_merge.h"
#include "platform/d3d9/shader/shader_stages.h"

namespace platform::d3d9::program_drawer {

constexpr int kInputs = 2 + kStages;  // v0, v1, t0-t7

// Colours already in 0..1 (not NaN) packed as pack8 packs them, without its clamps.
// Without alpha the top byte is left zero, for targets whose alpha the merge forces to one.
template <bool WithAlpha = true>
QV_LANE_INLINE v8u pack_saturated8(const v8f src[4]) {
  auto byte = [](v8f v) __attribute__((always_inline)) {
    return (v8u) __builtin_convertvector(v * splat(255.0f) + splat(0.5f), v8i);
  };
  const v8u rgb = (byte(src[0]) << 16) | (byte(src[1]) << 8) | byte(src[2]);
  if constexpr (WithAlpha) return (byte(src[3]) << 24) | rgb;
  return rgb;
}

// Multi: a multisampled target or a depth surface of other samples (programs that do not
// write depth); the program runs once per pixel and its colour goes to every covered sample.
template <int Blend, bool Depth, bool Multi>
QV_LANE_INLINE void draw_program(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth,
                                 const TileRect& t) {
  const DrawState& s = *r.state;
  const ScreenVertex* const sv[3] = {&r.screen[p.v[0]], &r.screen[p.v[1]], &r.screen[p.v[2]]};
  TriangleSetup ts;
  if (!setup_triangle(sv, s, t, ts)) return;

  // Inputs the program reads: v0, v1 and its coordinate sets. Those the same at every pixel
  // are written once (the program only reads its inputs); the others' planes are broadcast
  // once, one per component, for the blocks to evaluate.
  const shader::ProgramInfo& info = s.pixel_program->info();
  shader::PixelLanes lanes;
  struct Varying {
    Plane8 plane;
    float* out;
  };
  Varying varying[kInputs * 4];
  int varying_count = 0;
  for (int i = 0; i < kInputs; ++i) {
    const bool colour = i < 2;
    const int st = i - 2;
    if (colour ? !(info.colors_read & (1u << i)) : !(s.texcoords_needed & (1u << st))) continue;
    float vals[3][4];
    for (int k = 0; k < 3; ++k) {
      const ClipVertex& v = *sv[k]->v;
      std::memcpy(vals[k], colour ? (i == 0 ? v.diffuse : v.specular) : v.tex[st], 16);
    }
    AttributeGroup a;
    make_group(a, vals, colour ? 4 : s.tex_components[st], colour ? p.flat_vertex : -1, colour ? 0 : s.wrap[st],
               ts.vertex_iw, ts.planes);
    shader::Lanes4& reg = colour ? lanes.color[i] : lanes.texcoord[st];
    for (int c = 0; c < a.components; ++c) {
      if (a.constant)
        store8(reg.c[c], splat(a.value[c]));
      else
        varying[varying_count++] = Varying{plane8(a.plane[c]), reg.c[c]};
    }
  }

  const Plane8 iw8 = plane8(ts.iw), z8 = plane8(ts.z);
  const v8f x0 = splat(ts.planes.x0), y0 = splat(ts.planes.y0);
  // The centre depth plus the zero offsets of one sample (the general path's operations).
  const v8f dz_x = splat(ts.z.fx * 0.0f), dz_y = splat(ts.z.fy * 0.0f);
  const v8i alpha_ref = v8i{} + int(s.alpha_ref);
  const bool alpha_test = s.alpha_test;
  const bool writes_depth = s.writes_depth;
  // Depth before the program unless the program or the alpha test may still drop or move pixels.
  const bool early_depth = !alpha_test && !s.may_discard && !writes_depth;
  const BlockMerge<Blend, Depth> merge(s, color, depth, t, ts.z);
  const shader::Program& program = *s.pixel_program;
  const shader::PixelContext& context = s.pixel_context;
  const jit::CompiledPixels* const routine = program.compiled_pixels(context);

  // The interpolated inputs of a block, where the program reads them. A 1/w constant over
  // the triangle (pre-transformed vertices) evaluates to itself at every pixel, so w is
  // divided out once; where it is one the products are the values themselves (each a sum,
  // never a signalling NaN that the product would quiet).
  const bool w_constant = ts.iw.fx == 0.0f && ts.iw.fy == 0.0f && ts.iw.f0 != 0.0f && !std::isnan(ts.iw.f0);
  const bool w_one = w_constant && ts.iw.f0 == 1.0f;
  const v8f w_of_triangle = splat(1.0f) / splat(ts.iw.f0);
  auto interpolate = [&](v8f vdx, v8f vdy) __attribute__((always_inline)) {
    if (!varying_count) return;
    if (w_one) {
      for (int i = 0; i < varying_count; ++i) store8(varying[i].out, eval8(varying[i].plane, vdx, vdy));
      return;
    }
    const v8f vw = w_constant ? w_of_triangle : splat(1.0f) / eval8(iw8, vdx, vdy);
    for (int i = 0; i < varying_count; ++i) store8(varying[i].out, eval8(varying[i].plane, vdx, vdy) * vw);
  };
  // The program's colour (saturated by the run, NaN as 0); mask: the lanes it keeps (kills
  // and the alpha test applied).
  auto shade = [&](uint32_t& mask, v8f* src) __attribute__((always_inline)) {
    if (routine) routine->run(context, lanes);
    else program.run_pixels_interpreted(context, lanes);
    mask &= ~lanes.killed;
    for (int c = 0; c < 4; ++c) src[c] = load8(lanes.out_color.c[c]);
    if (alpha_test) mask &= lane_mask8(compare_as(s.alpha_func, (v8i)bytes8(src[3]), alpha_ref, v8i{}, ~v8i{}));
  };

  if constexpr (Multi) {
    const SampleMerge<Blend, Depth> samples(s, merge, color, depth, ts);
    samples.walk(ts, [&](SampleCover& b, v8f vdx, v8f vdy) __attribute__((always_inline)) {
      const v8f zc = Depth ? eval8(z8, vdx, vdy) : v8f{};
      if (Depth && early_depth) {
        samples.depth_test(b, zc, ~0u);
        if (!b.live) return;
      }
      interpolate(vdx, vdy);
      lanes.live = b.live;
      v8f src[4];
      uint32_t mask = b.live;
      shade(mask, src);
      samples.keep(b, mask);
      if (Depth && !early_depth) samples.depth_test(b, zc, mask);
      samples.write(b, src);
    });
    return;
  }

  walk_blocks(ts, 1, sample_offsets(1), [&](int x, int y, const uint32_t*, uint32_t mask) __attribute__((always_inline)) {
    const bool in = merge.inside(x, y);
    const v8f vdx = (splat(float(x)) + kLaneDxf) - x0;
    const v8f vdy = (splat(float(y)) + kLaneDyf) - y0;
    // Interpolated depth, where something reads it.
    const v8f z = Depth || writes_depth ? eval8(z8, vdx, vdy) + dz_x + dz_y : v8f{};
    if (Depth && early_depth) {
      mask = merge.depth_test(x, y, in, z, mask);
      if (!mask) return;
    }
    interpolate(vdx, vdy);
    lanes.live = mask;
    if (writes_depth) store8(lanes.depth, z);
    v8f src[4];
    shade(mask, src);
    if (Depth && !early_depth && mask) mask = merge.depth_test(x, y, in, writes_depth ? load8(lanes.depth) : z, mask);
    if (!mask) return;
    if constexpr (Blend == kBlockNoBlend)
      merge.write_with(x, y, in, mask, [&](v8u) __attribute__((always_inline)) {
        return merge.alpha_one ? pack_saturated8<false>(src) : pack_saturated8(src);
      });
    else
      merge.write(x, y, in, mask, src);
  });
}

template <int Blend, bool Depth, bool Multi>
__attribute__((target("avx2"))) void program_avx2(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth,
                                                  const TileRect& t) {
  draw_program<Blend, Depth, Multi>(r, p, color, depth, t);
}

template <int Blend, bool Depth, bool Multi>
void program_baseline(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth, const TileRect& t) {
  draw_program<Blend, Depth, Multi>(r, p, color, depth, t);
}

// Drawers by [LaneTarget][multisampled][blend kind][depth].
struct ProgramPathTable {
  TrianglePath path[kLaneTargets][2][kBlockBlends][2];
};

// Fills the table's drawers of one sample case, for every blend and depth and every
// instruction set. The AVX-512 entries are the AVX2 copies: most of the time goes to the
// program, called out of line, and an AVX-512 copy of the drawer measured no faster.
template <bool Multi>
void add_program_drawers(ProgramPathTable& t) {
  auto add = [&]<int Blend>() {
    t.path[kLaneBaseline][Multi][Blend][0] = &program_baseline<Blend, false, Multi>;
    t.path[kLaneBaseline][Multi][Blend][1] = &program_baseline<Blend, true, Multi>;
    t.path[kLaneAvx2][Multi][Blend][0] = t.path[kLaneAvx512][Multi][Blend][0] = &program_avx2<Blend, false, Multi>;
    t.path[kLaneAvx2][Multi][Blend][1] = t.path[kLaneAvx512][Multi][Blend][1] = &program_avx2<Blend, true, Multi>;
  };
  add.template operator()<kBlockNoBlend>();
  add.template operator()<kBlockAlphaBlend>();
  add.template operator()<kBlockAdditive>();
  add.template operator()<kBlockOtherBlend>();
}

// Each sample case is built in a source file of its own, beside the fixed-function
// drawers (fast_drawers_program*.cpp).
extern template void add_program_drawers<false>(ProgramPathTable&);
extern template void add_program_drawers<true>(ProgramPathTable&);

}  // namespace platform::d3d9::program_drawer
