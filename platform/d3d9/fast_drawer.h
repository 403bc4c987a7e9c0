// The specialised fixed-function triangle drawers of pixel_paths.h: one template per texture
// kind, blend kind, depth test and sample case, built for the baseline, AVX2 and AVX-512.
#pragma once

#include <cmath>
#include <cstring>

#include "platform/d3d9/block_merge.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/mip_sampler.h"
#include "platform/d3d9/output_merger.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/sample_merge.h"
#include "platform/d3d9/texel_fetch.h"
#include "platform/d3d9/triangle_walk.h"

namespace platform::d3d9::fast_drawer {

// kMipmapped: the level of detail from the coordinates' derivatives, per lane.
enum TexKind { kNoTexture, kTextured, kMipmapped };

// What the stage computes for a channel, decided once per triangle: the diffuse colour, the
// texture, 1 (a texture argument without a texture) or a product of two of them.
enum StageResult { kDiffuse, kTexture, kOne, kDiffuseTexture, kDiffuseDiffuse, kTextureTexture };

inline StageResult stage_result(uint8_t op, uint8_t arg1, uint8_t arg2, bool has_texture) {
  auto source = [&](uint8_t a) { return a == D3DTA_TEXTURE ? (has_texture ? kTexture : kOne) : kDiffuse; };
  StageResult x = source(arg1), y = source(arg2);
  if (op == D3DTOP_SELECTARG1) return x;
  if (op != D3DTOP_MODULATE) return y;
  // Products are exact in either order, and a factor of 1 changes nothing that saturation keeps.
  if (x == kOne) return y;
  if (y == kOne || x == y) return x == kDiffuse ? (y == kOne ? kDiffuse : kDiffuseDiffuse)
                                                : (y == kOne ? kTexture : kTextureTexture);
  return kDiffuseTexture;
}

QV_LANE_INLINE v8f stage_value(StageResult r, const v8f* dif, const v8f* tex, int c) {
  switch (r) {
    case kDiffuse:
      return dif[c];
    case kTexture:
      return tex[c];
    case kOne:
      return splat(1.0f);
    case kDiffuseTexture:
      return tex[c] * dif[c];
    case kDiffuseDiffuse:
      return dif[c] * dif[c];
    default:
      return tex[c] * tex[c];
  }
}

// Multi: a target of several samples per pixel, or a depth surface whose samples differ from
// the target's. Colour is computed once per pixel and written to each covered sample.
template <int Tex, int Blend, bool Depth, bool Multi>
QV_LANE_INLINE void draw_fast(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth, const TileRect& t) {
  const DrawState& s = *r.state;
  const ScreenVertex* const sv[3] = {&r.screen[p.v[0]], &r.screen[p.v[1]], &r.screen[p.v[2]]};
  TriangleSetup ts;
  if (!setup_triangle(sv, s, t, ts)) return;

  // Attributes: the diffuse colour and stage 0's coordinates.
  float vals[3][4];
  AttributeGroup diffuse, coord;
  for (int i = 0; i < 3; ++i) std::memcpy(vals[i], sv[i]->diffuse, 16);
  make_group(diffuse, vals, 4, p.flat_vertex, 0, ts.vertex_iw, ts.planes);
  if (Tex != kNoTexture) {
    for (int i = 0; i < 3; ++i) std::memcpy(vals[i], sv[i]->tex0, 16);
    make_group(coord, vals, 2, -1, s.wrap[0], ts.vertex_iw, ts.planes);
  }
  // Fog, one sample per pixel: the vertex fog factor interpolated as the general path does,
  // or the table's factor from the centre depth or from w.
  const bool fog = !Multi && s.fog;
  const bool vertex_fog = fog && s.fog_table == D3DFOG_NONE;
  AttributeGroup fog_group{};
  if (vertex_fog) {
    for (int i = 0; i < 3; ++i) {
      vals[i][0] = sv[i]->v->fog;
      vals[i][1] = vals[i][2] = vals[i][3] = 0;
    }
    make_group(fog_group, vals, 1, -1, 0, ts.vertex_iw, ts.planes);
  }
  const bool fog_reads_w = vertex_fog ? !fog_group.constant : fog && s.fog_use_w;
  const Plane8 fog8 = plane8(fog_group.plane[0]);
  const bool perspective = !diffuse.constant || (Tex != kNoTexture && !coord.constant) || fog_reads_w;
  // 1/w constant over the triangle: iw + 0 * dx + 0 * dy is iw itself unless iw is -0.
  const bool w_constant = ts.iw.fx == 0.0f && ts.iw.fy == 0.0f && ts.iw.f0 != 0.0f;
  const v8f w_value = splat(1.0f / ts.iw.f0);
  // Per-triangle values broadcast once.
  const Plane8 iw8 = plane8(ts.iw), z8 = plane8(ts.z);
  const v8f x0 = splat(ts.planes.x0), y0 = splat(ts.planes.y0);
  // Filled member by member (no zeroing of the whole arrays first: that costs as much as
  // the set-up of a small triangle).
  Plane8 dif8[4], coord8[2];
  v8f dif_value[4], coord_value[2];
  for (int c = 0; c < 4; ++c) {
    dif_value[c] = splat(diffuse.constant ? diffuse.value[c] : 0.0f);
    dif8[c] = plane8(diffuse.constant ? Plane{} : diffuse.plane[c]);
  }
  for (int c = 0; c < 2; ++c) {
    coord_value[c] = splat(Tex != kNoTexture && coord.constant ? coord.value[c] : 0.0f);
    coord8[c] = plane8(Tex != kNoTexture && !coord.constant ? coord.plane[c] : Plane{});
  }
  const v8i alpha_ref = v8i{} + int(s.alpha_ref);

  const StageSetup& g = s.stage[0];
  LevelSampler level;
  if (Tex == kTextured) level = LevelSampler(g, std::min(g.sampler.max_level, g.texture.levels - 1));
  const bool linear = g.sampler.mag == D3DTEXF_LINEAR || g.sampler.mag >= D3DTEXF_ANISOTROPIC;
  const bool alpha_test = s.alpha_test;
  const bool has_texture = Tex != kNoTexture;
  const StageResult color_result = stage_result(g.color_op, g.color_arg[1], g.color_arg[2], has_texture);
  const bool alpha_disabled = g.alpha_op == D3DTOP_DISABLE;
  const StageResult alpha_result = stage_result(g.alpha_op, g.alpha_arg[1], g.alpha_arg[2], has_texture);

  // Depth: the centre depth plus the zero offsets of one sample, then the bias (same operations as the general path).
  const v8f dz_x = splat(ts.z.fx * 0.0f), dz_y = splat(ts.z.fy * 0.0f);
  const BlockMerge<Blend, Depth> merge(s, color, depth, t, ts.z);

  // Shading at the pixel centre, shared by both walks; returns the alpha the alpha test reads.
  auto shade = [&](v8f vdx, v8f vdy, v8f* src, uint32_t live) __attribute__((always_inline)) {
    v8f vw = splat(0.0f);
    if (perspective) vw = w_constant ? w_value : splat(1.0f) / eval8(iw8, vdx, vdy);
    v8f dif[4];
    for (int c = 0; c < 4; ++c) dif[c] = diffuse.constant ? dif_value[c] : eval8(dif8[c], vdx, vdy) * vw;
    v8f tex[4] = {};
    if (Tex != kNoTexture) {
      v8f u = coord.constant ? coord_value[0] : eval8(coord8[0], vdx, vdy) * vw;
      v8f v = coord.constant ? coord_value[1] : eval8(coord8[1], vdx, vdy) * vw;
      if (Tex == kTextured) {
        sample8(level, linear, false, u, v, tex);
      } else {
        // Analytic derivatives of the coordinates, as the general interpolation makes them.
        const v8f uv[2] = {u, v};
        v8f dx[2] = {splat(0.0f), splat(0.0f)}, dy[2] = {splat(0.0f), splat(0.0f)};
        if (!coord.constant)
          for (int c = 0; c < 2; ++c) {
            dx[c] = (coord8[c].fx - uv[c] * iw8.fx) * vw;
            dy[c] = (coord8[c].fy - uv[c] * iw8.fy) * vw;
          }
        sample_mip8(g, u, v, dx[0], dx[1], dy[0], dy[1], live, tex);
      }
    }
    for (int c = 0; c < 3; ++c) src[c] = sat8(stage_value(color_result, dif, tex, c));
    v8f alpha = alpha_disabled ? dif[3] : sat8(stage_value(alpha_result, dif, tex, 3));
    src[3] = sat8(alpha);
    if (fog) {
      float d[kLanes], f[kLanes];
      if (vertex_fog)
        store8(d, fog_group.constant ? splat(fog_group.value[0]) : eval8(fog8, vdx, vdy) * vw);
      else
        store8(d, s.fog_use_w ? vw : eval8(z8, vdx, vdy) + dz_x + dz_y);
      for (int l = 0; l < kLanes; ++l) f[l] = vertex_fog ? std::min(1.0f, std::max(0.0f, d[l])) : fog_factor(s, d[l]);
      const v8f vf = load8(f);
      for (int c = 0; c < 3; ++c) src[c] = sat8(vf * src[c] + (splat(1.0f) - vf) * splat(s.fog_color[c]));
    }
    return alpha;
  };

  if constexpr (Multi) {
    const SampleMerge<Blend, Depth> samples(s, merge, color, depth, ts);
    samples.walk(ts, [&](SampleCover& b, v8f vdx, v8f vdy) __attribute__((always_inline)) {
      if (Depth && !alpha_test) {
        samples.depth_test(b, eval8(z8, vdx, vdy), ~0u);
        if (!b.live) return;
      }
      v8f src[4];
      v8f alpha = shade(vdx, vdy, src, b.live);
      if (alpha_test) {
        uint32_t keep_lanes = b.live & lane_mask8(compare_as(s.alpha_func, (v8i)bytes8(alpha), alpha_ref, v8i{}, ~v8i{}));
        samples.keep(b, keep_lanes);
        if (Depth) samples.depth_test(b, eval8(z8, vdx, vdy), keep_lanes);
      }
      samples.write(b, src);
    });
    return;
  }

  walk_blocks(ts, 1, sample_offsets(1), [&](int x, int y, const uint32_t*, uint32_t mask) __attribute__((always_inline)) {
    const bool inside = merge.inside(x, y);
    const v8f vdx = (splat(float(x)) + kLaneDxf) - x0;
    const v8f vdy = (splat(float(y)) + kLaneDyf) - y0;
    auto depth_test = [&]() __attribute__((always_inline)) {
      mask = merge.depth_test(x, y, inside, eval8(z8, vdx, vdy) + dz_x + dz_y, mask);
    };
    if (Depth && !alpha_test) {
      depth_test();
      if (!mask) return;
    }

    v8f src[4];
    v8f alpha = shade(vdx, vdy, src, mask);

    if (alpha_test) {
      mask &= lane_mask8(compare_as(s.alpha_func, (v8i)bytes8(alpha), alpha_ref, v8i{}, ~v8i{}));
      if (Depth && mask) depth_test();
      if (!mask) return;
    }

    merge.write(x, y, inside, mask, src);
  });
}

template <int Tex, int Blend, bool Depth, bool Multi>
__attribute__((target("avx2"))) void path_avx2(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth,
                                               const TileRect& t) {
  draw_fast<Tex, Blend, Depth, Multi>(r, p, color, depth, t);
}

template <int Tex, int Blend, bool Depth, bool Multi>
__attribute__((target(QV_LANE_AVX512))) void path_avx512(const DrawRecord& r, const Prim& p, Surface* color,
                                                         Surface* depth, const TileRect& t) {
  draw_fast<Tex, Blend, Depth, Multi>(r, p, color, depth, t);
}

template <int Tex, int Blend, bool Depth, bool Multi>
void path_baseline(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth, const TileRect& t) {
  draw_fast<Tex, Blend, Depth, Multi>(r, p, color, depth, t);
}

// Drawers by [LaneTarget][multisampled][texture kind][blend kind][depth].
struct PathTable {
  TrianglePath path[kLaneTargets][2][3][kBlockBlends][2];
};

// The kinds with an AVX-512 copy of their own; the others' AVX-512 entries are the AVX2 copies.
// The untextured copy drew small triangles faster but large flat fills on several threads
// slower. The mipmapped drawers, which no benchmark scene draws, sample through an
// out-of-line call: the shape of the pixel-program drawers, whose AVX-512 copy measured no faster.
template <int Tex>
inline constexpr bool kHasAvx512Copy = Tex == kTextured;

// Fills the table's drawers of one texture kind and sample case, for every blend and depth
// and every instruction set.
template <int Tex, bool Multi>
void add_drawers(PathTable& t) {
  auto add = [&]<int Blend, int Depth>() {
    t.path[kLaneBaseline][Multi][Tex][Blend][Depth] = &path_baseline<Tex, Blend, Depth != 0, Multi>;
    t.path[kLaneAvx2][Multi][Tex][Blend][Depth] = &path_avx2<Tex, Blend, Depth != 0, Multi>;
    if constexpr (kHasAvx512Copy<Tex>)
      t.path[kLaneAvx512][Multi][Tex][Blend][Depth] = &path_avx512<Tex, Blend, Depth != 0, Multi>;
    else
      t.path[kLaneAvx512][Multi][Tex][Blend][Depth] = &path_avx2<Tex, Blend, Depth != 0, Multi>;
  };
  add.template operator()<kBlockNoBlend, 0>();
  add.template operator()<kBlockNoBlend, 1>();
  add.template operator()<kBlockAlphaBlend, 0>();
  add.template operator()<kBlockAlphaBlend, 1>();
  add.template operator()<kBlockAdditive, 0>();
  add.template operator()<kBlockAdditive, 1>();
  add.template operator()<kBlockOtherBlend, 0>();
  add.template operator()<kBlockOtherBlend, 1>();
}

// The drawers are large: each kind is built in a source file of its own, so that they
// compile in parallel (fast_drawers_*.cpp).
extern template void add_drawers<kNoTexture, false>(PathTable&);
extern template void add_drawers<kNoTexture, true>(PathTable&);
extern template void add_drawers<kTextured, false>(PathTable&);
extern template void add_drawers<kTextured, true>(PathTable&);
extern template void add_drawers<kMipmapped, false>(PathTable&);
extern template void add_drawers<kMipmapped, true>(PathTable&);

}  // namespace platform::d3d9::fast_drawer
