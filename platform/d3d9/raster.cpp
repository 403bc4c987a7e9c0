/*
 * Turns one tile's share of a recorded batch into pixels. draw_primitive picks a drawer by
 * primitive kind, while clears go straight to clear_tile. A triangle is set up once, then walked
 * in blocks: Interpolator fills a batch of lanes with perspective-correct inputs and MergeContext
 * shades and writes it. Lines and points gather single pixels in a LooseBatch instead, which
 * shade_loose interpolates and sends to the same merger. Draw records are only read, and each
 * drawer limits itself to the tile rectangle it is given, so a primitive spanning several tiles is
 * drawn once for each.
 */
#include "platform/d3d9/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/output_merger.h"
#include "platform/d3d9/pixel_paths.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/triangle_walk.h"

namespace platform::d3d9 {

namespace {

const int kOffsets1[1][2] = {{0, 0}};
const int kOffsets2[2][2] = {{-64, -64}, {64, 64}};
const int kOffsets3[3][2] = {{-80, -48}, {64, -80}, {16, 96}};
// No offset in these tables exceeds 96, less than the 128 of half a pixel; primitive_bounds counts
// on that when it widens a multisampled triangle's box.
const int kOffsets4[4][2] = {{-32, -96}, {96, -32}, {32, 96}, {-96, 32}};
// Every sample at the centre: multisampled targets drawn without antialiasing.
const int kOffsetsCentre[kMaxSamples][2] = {};

float* group_target(PixelBatch& b, int group, int comp, int lane);

}  // namespace

// Any count other than 2, 3 or 4 gives the one-entry centre table, so a caller that gets it must
// not index past entry 0.
const int (*sample_offsets(unsigned samples))[2] {
  switch (samples) {
    case 2:
      return kOffsets2;
    case 3:
      return kOffsets3;
    case 4:
      return kOffsets4;
    default:
      return kOffsets1;
  }
}

void clear_tile(const ClearCommand& c, Surface* color, Surface* depth, const TileRect& t) {
  int x0 = std::max(c.x0, t.x0), y0 = std::max(c.y0, t.y0);
  int x1 = std::min(c.x1, t.x1), y1 = std::min(c.y1, t.y1);
  // A clear that misses the tile ends here, before the unsigned width computations below could
  // wrap.
  if (x0 >= x1 || y0 >= y1) return;
  if (c.flags & D3DCLEAR_TARGET) {
    unsigned k = color->samples;
    for (int y = y0; y < y1; ++y) {
      // A pixel's samples are stored side by side, so pixel offsets are scaled by k: with width
      // 100 and 4 samples, pixel (3, 2) starts at (200 + 3) * 4 = 812.
      uint32_t* row = color->color.data() + (size_t(y) * color->width + x0) * k;
      std::fill(row, row + size_t(x1 - x0) * k, c.color);
    }
  }
  if (depth && (c.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
    // The depth surface can be smaller than the colour target, so the rectangle is clamped again
    // to its own size.
    int dx1 = std::min<int>(x1, int(depth->width)), dy1 = std::min<int>(y1, int(depth->height));
    unsigned k = depth->samples;
    for (int y = y0; y < dy1; ++y) {
      // With x0 beyond the depth surface's right edge, dx1 - x0 would be negative and turn into a
      // huge size_t.
      if (x0 >= dx1) break;
      size_t i0 = (size_t(y) * depth->width + x0) * k, n = size_t(dx1 - x0) * k;
      if (c.flags & D3DCLEAR_ZBUFFER) std::fill(depth->depth.data() + i0, depth->depth.data() + i0 + n, c.depth);
      if (c.flags & D3DCLEAR_STENCIL) std::fill(depth->stencil.data() + i0, depth->stencil.data() + i0 + n, c.stencil);
    }
  }
}

namespace {

// Attribute groups in a fixed order: diffuse, specular, coordinate sets 0..7, fog.
constexpr int kGroupDiffuse = 0, kGroupSpecular = 1, kGroupTex = 2, kGroupFog = 10, kGroups = 11;

void vertex_group(const ClipVertex& v, int group, float out[4]) {
  if (group == kGroupDiffuse)
    std::memcpy(out, v.diffuse, 16);
  else if (group == kGroupSpecular)
    std::memcpy(out, v.specular, 16);
  else if (group == kGroupFog)
    out[0] = v.fog, out[1] = out[2] = out[3] = 0;
  else
    std::memcpy(out, v.tex[group - kGroupTex], 16);
}

// Not for the fog group, whose index would land past coordinate sets 0..7: both callers send fog
// to a separate array.
float* group_target(PixelBatch& b, int group, int comp, int lane) {
  if (group == kGroupDiffuse) return &b.lanes.color[0].c[comp][lane];
  if (group == kGroupSpecular) return &b.lanes.color[1].c[comp][lane];
  return &b.lanes.texcoord[group - kGroupTex].c[comp][lane];
}

// Returns one bit per group: diffuse, specular and coordinate set 0 give 1 + 2 + 4 = 7. Diffuse is
// always included; fog is interpolated from the vertices only when no table fog mode is set.
uint32_t needed_groups(const DrawState& s) {
  uint32_t g = 1u << kGroupDiffuse;
  if (s.specular_needed) g |= 1u << kGroupSpecular;
  for (int i = 0; i < kStages; ++i)
    if (s.texcoords_needed & (1u << i)) g |= 1u << (kGroupTex + i);
  if (s.fog && s.fog_table == D3DFOG_NONE) g |= 1u << kGroupFog;
  return g;
}

// Fills the interpolated inputs of a batch whose lanes lie at (px[l], py[l]).
struct Interpolator {
  PlaneSetup setup;
  Plane iw, z;
  // Indexed by group number; only the entries named in used_list are set up.
  AttributeGroup groups[kGroups];
  uint32_t used = 0;
  int8_t used_list[kGroups];
  int used_count = 0;

  // constants: also write the groups that are the same at every pixel (a batch keeps them
  // while the pixel stage does not write its inputs).
  QV_LANE_INLINE void fill(const DrawState& s, PixelBatch& b, const float* px, const float* py, float* w_out,
                           float* fog_out, float* z_center, bool constants) const {
    float dx[kLanes], dy[kLanes], w[kLanes];
    v8f vdx = load8(px) - splat(setup.x0), vdy = load8(py) - splat(setup.y0);
    store8(dx, vdx);
    store8(dy, vdy);
    // Attributes divided by w are linear on screen, so their planes hold value / w and the result
    // is multiplied back by w. Where 1/w is 0.25, w is 4 and a plane value of 0.5 becomes 2.
    v8f vw = splat(1.0f) / eval8(iw, vdx, vdy);
    store8(w, vw);
    store8(w_out, vw);
    // Depth is already linear in screen space and takes no factor of w.
    store8(z_center, eval8(z, vdx, vdy));
    for (int k = 0; k < used_count; ++k) {
      int g = used_list[k];
      const AttributeGroup& a = groups[g];
      // Fog is written even when constant, because it goes to the caller's array, which does not
      // last from block to block as the batch does.
      bool write = constants || !a.constant || g == kGroupFog;
      for (int c = 0; c < a.components && write; ++c) {
        float* out = g == kGroupFog ? fog_out : group_target(b, g, c, 0);
        if (a.constant) {
          for (int l = 0; l < kLanes; ++l) out[l] = a.value[c];
        } else {
          store8(out, eval8(a.plane[c], vdx, vdy) * vw);
        }
      }
      // Analytic derivatives of the coordinates for the level of detail.
      if (g >= kGroupTex && g < kGroupFog && s.lod_needed[g - kGroupTex]) {
        int st = g - kGroupTex;
        const StageSetup& stage = s.stage[st];
        for (int l = 0; l < kLanes; ++l) {
          float d[2][2];
          for (int c = 0; c < 2; ++c) {
            // Reads back the coordinate from the batch, written just above or kept from an earlier
            // block, so this must come after the write step.
            float v = b.lanes.texcoord[st].c[c][l];
            if (a.constant) {
              d[c][0] = d[c][1] = 0;
            } else {
              d[c][0] = (a.plane[c].fx - v * iw.fx) * w[l];
              d[c][1] = (a.plane[c].fy - v * iw.fy) * w[l];
            }
          }
          // The lookup uses c / q, so the quotient rule is applied once more with q as divisor.
          // With c = 6, q = 2, dc = 1 and dq = 0.5 the result is (1 - 3 * 0.5) / 2 = -0.25. A zero
          // q gives zero derivatives instead of a division by zero.
          if (stage.projected && !a.constant) {
            int qc = stage.projected_component;
            float q = b.lanes.texcoord[st].c[qc][l];
            float dq[2] = {(a.plane[qc].fx - q * iw.fx) * w[l], (a.plane[qc].fy - q * iw.fy) * w[l]};
            float iq = q != 0 ? 1.0f / q : 0.0f;
            for (int c = 0; c < 2; ++c) {
              float sv = b.lanes.texcoord[st].c[c][l] * iq;
              d[c][0] = (d[c][0] - sv * dq[0]) * iq;
              d[c][1] = (d[c][1] - sv * dq[1]) * iq;
            }
          }
          b.ddx[st][0][l] = d[0][0];
          b.ddx[st][1][l] = d[1][0];
          b.ddy[st][0][l] = d[0][1];
          b.ddy[st][1][l] = d[1][1];
        }
      }
    }
  }
};

// in.setup must be assigned before this call, since make_group builds the planes from it.
void setup_groups(Interpolator& in, const DrawState& s, const ClipVertex* v[3], const float iw[3], int flat_vertex) {
  in.used = needed_groups(s);
  in.used_count = 0;
  for (int g = 0; g < kGroups; ++g) {
    if (!(in.used & (1u << g))) continue;
    in.used_list[in.used_count++] = int8_t(g);
    float vals[3][4];
    for (int i = 0; i < 3; ++i) vertex_group(*v[i], g, vals[i]);
    bool tex = g >= kGroupTex && g < kGroupFog;
    // Flat shading affects only the two colours; coordinates and fog are still interpolated.
    bool flat = flat_vertex >= 0 && (g == kGroupDiffuse || g == kGroupSpecular);
    make_group(in.groups[g], vals, g == kGroupFog ? 1 : (tex ? s.tex_components[g - kGroupTex] : 4),
               flat ? flat_vertex : -1, tex ? s.wrap[g - kGroupTex] : 0, iw, in.setup);
  }
}

QV_LANE_CLONES void draw_triangle(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth,
                                  const TileRect& t) {
  const DrawState& s = *r.state;
  const ScreenVertex* const sv[3] = {&r.screen[p.v[0]], &r.screen[p.v[1]], &r.screen[p.v[2]]};
  TriangleSetup ts;
  if (!setup_triangle(sv, s, t, ts)) return;

  unsigned samples = color->samples;
  // A multisampled target alone is not enough: with the state's multisample off, coverage is
  // tested once at the centre and copied to every sample.
  bool ms = samples > 1 && s.multisample;
  unsigned eval_samples = ms ? samples : 1;
  const int(*off)[2] = sample_offsets(ms ? samples : 1);

  Interpolator in;
  in.setup = ts.planes;
  in.iw = ts.iw;
  in.z = ts.z;
  const ClipVertex* cv[3] = {sv[0]->v, sv[1]->v, sv[2]->v};
  setup_groups(in, s, cv, ts.vertex_iw, p.flat_vertex);

  MergeContext mc(s, color, depth, p.ccw);
  // The slope part scales with the steeper axis: a slope_bias of 2 with depth slopes 0.01 and
  // -0.03 adds 0.06.
  mc.depth_bias = s.depth_bias + s.slope_bias * std::max(std::fabs(in.z.fx), std::fabs(in.z.fy));
  mc.z_plane_dx = in.z.fx;
  mc.z_plane_dy = in.z.fy;

  // Declared outside the block callback so that constant groups written for the first block are
  // still there for the next ones.
  PixelBatch batch;
  // The fixed-function combiner only reads its inputs; other pixel stages get them afresh.
  const bool keeps_inputs = s.pixel_stage == &FixedPixelStage::instance();
  bool constants_pending = true;
  walk_blocks(ts, eval_samples, off, [&](int x, int y, uint32_t* cover, uint32_t live) __attribute__((always_inline)) {
    if (!ms) {
      // Without multisample antialiasing every sample takes the centre's coverage.
      for (unsigned smp = 1; smp < samples; ++smp) cover[smp] = cover[0];
    }
    float px[kLanes], py[kLanes];
    store8(px, splat(float(x)) + kLaneDxf);
    store8(py, splat(float(y)) + kLaneDyf);
    batch.lanes.live = live;
    float w[kLanes], fog[kLanes], zc[kLanes];
    in.fill(s, batch, px, py, w, fog, zc, constants_pending);
    constants_pending = !keeps_inputs;
    // Without multisampling off has a single entry, while kOffsetsCentre has one for each possible
    // sample.
    mc.process(batch, x, y, cover, zc, w, fog, ms ? off : kOffsetsCentre);
  });
}

// Lines and points: lanes at arbitrary pixels, every sample covered.
struct LooseBatch {
  int x[kLanes], y[kLanes];
  float t[kLanes];  // position along the primitive, screen space
  // Lanes filled so far; shade_loose sets it back to 0 so the same batch can be refilled.
  int n = 0;
};

void shade_loose(const DrawRecord& r, const Prim& p, int count, Surface* color, Surface* depth, LooseBatch& lb) {
  const DrawState& s = *r.state;
  if (lb.n == 0) return;
  // A point uses its one vertex for both ends, so every interpolation below yields that vertex's
  // values.
  const ScreenVertex* sv[2] = {&r.screen[p.v[0]], &r.screen[p.v[count > 1 ? 1 : 0]]};
  MergeContext mc(s, color, depth, false);
  mc.depth_bias = s.depth_bias;
  PixelBatch batch;
  uint32_t groups = needed_groups(s);
  float w[kLanes], fog[kLanes], zc[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    // Unused lanes repeat the last pixel so that they hold defined inputs; the live mask keeps
    // them out.
    int i = std::min(l, lb.n - 1);
    float t = lb.t[i];
    float iw = sv[0]->iw + (sv[1]->iw - sv[0]->iw) * t;
    w[l] = 1.0f / iw;
    zc[l] = sv[0]->z + (sv[1]->z - sv[0]->z) * t;
    for (int g = 0; g < kGroups; ++g) {
      if (!(groups & (1u << g))) continue;
      float a[4], b[4];
      vertex_group(*sv[0]->v, g, a);
      // With flat shading the first vertex's colours stand for both ends, which the equality test
      // below then passes through unchanged.
      vertex_group(*(p.flat_vertex >= 0 && g <= kGroupSpecular ? sv[0] : sv[1])->v, g, b);
      for (int c = 0; c < (g == kGroupFog ? 1 : 4); ++c) {
        // t is linear on screen, so the interpolation is perspective-corrected: from 0 to 1 with
        // 1/w going from 1 to 0.5, t = 0.5 gives 0.25 / 0.75 = 0.333, not 0.5. Equal ends skip the
        // arithmetic and its rounding.
        float v = a[c] == b[c] ? a[c] : (a[c] * sv[0]->iw + (b[c] * sv[1]->iw - a[c] * sv[0]->iw) * t) * w[l];
        if (g == kGroupFog)
          fog[l] = v;
        else
          *group_target(batch, g, c, l) = v;
      }
    }
    for (int st = 0; st < kStages; ++st) {
      batch.ddx[st][0][l] = batch.ddx[st][1][l] = 0;
      batch.ddy[st][0][l] = batch.ddy[st][1][l] = 0;
    }
  }
  // Three pixels give (1 << 3) - 1 = 7, the lowest three lanes.
  batch.lanes.live = (1u << lb.n) - 1;
  uint32_t cover[kMaxSamples];
  for (uint32_t& c : cover) c = batch.lanes.live;
  mc.process_scattered(batch, lb.x, lb.y, cover, zc, w, fog);
  lb.n = 0;
}

void draw_line(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth, const TileRect& t) {
  const DrawState& s = *r.state;
  const ScreenVertex& a = r.screen[p.v[0]];
  const ScreenVertex& b = r.screen[p.v[1]];
  // The upper limits are inclusive here, hence the - 1 on the half-open rectangles.
  int x_lo = std::max(t.x0, s.clip_x0), x_hi = std::min(t.x1, s.clip_x1) - 1;
  int y_lo = std::max(t.y0, s.clip_y0), y_hi = std::min(t.y1, s.clip_y1) - 1;
  float ax = float(a.X) / kOne, ay = float(a.Y) / kOne, bx = float(b.X) / kOne, by = float(b.Y) / kOne;
  float dx = bx - ax, dy = by - ay;
  bool x_major = std::fabs(dx) >= std::fabs(dy);
  float major_a = x_major ? ax : ay, major_b = x_major ? bx : by;
  float len = major_b - major_a;
  LooseBatch lb;
  // Every tile the line touches walks the whole line, and this test keeps only the pixels of the
  // current one. A full batch is shaded at once, which leaves room for the next pixel.
  auto emit = [&](int px, int py, float tt) {
    if (px < x_lo || px > x_hi || py < y_lo || py > y_hi) return;
    lb.x[lb.n] = px;
    lb.y[lb.n] = py;
    lb.t[lb.n] = std::min(1.0f, std::max(0.0f, tt));
    if (++lb.n == kLanes) shade_loose(r, p, 2, color, depth, lb);
  };
  // The major axis has the larger extent, so zero here means both ends coincide; skipping the loop
  // avoids dividing by zero, and only the last pixel can be drawn.
  if (len != 0) {
    // Pixels whose centre line the segment crosses, from the start up to (not including) the end.
    int step = len > 0 ? 1 : -1;
    // From 2.25 to 5.0 this gives first = 3 and last = 5, so pixels 3 and 4. In the other
    // direction it gives 5 and 2, so pixels 5, 4 and 3.
    int first = len > 0 ? int(std::ceil(major_a)) : int(std::floor(major_a));
    int last = len > 0 ? int(std::ceil(major_b)) : int(std::floor(major_b));
    for (int m = first; m != last; m += step) {
      float tt = (float(m) - major_a) / len;
      float minor = x_major ? ay + dy * tt : ax + dx * tt;
      int mi = int(std::floor(minor + 0.5f));
      if (x_major)
        emit(m, mi, tt);
      else
        emit(mi, m, tt);
    }
  }
  if (s.last_pixel) emit(int(std::floor(bx + 0.5f)), int(std::floor(by + 0.5f)), 1.0f);
  // Shades the partly filled batch left over; an empty one returns at once.
  shade_loose(r, p, 2, color, depth, lb);
}

void draw_point(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth, const TileRect& t) {
  const DrawState& s = *r.state;
  const ScreenVertex& a = r.screen[p.v[0]];
  // Rounds to the nearest pixel with a floor that also holds below zero: X = 640 (2.5 pixels)
  // gives 3, and X = -200 gives -1 where plain integer division would give 0.
  int px = int(floor_div(a.X + kOne / 2, kOne)), py = int(floor_div(a.Y + kOne / 2, kOne));
  if (px < std::max(t.x0, s.clip_x0) || px >= std::min(t.x1, s.clip_x1) || py < std::max(t.y0, s.clip_y0) ||
      py >= std::min(t.y1, s.clip_y1))
    return;
  LooseBatch lb;
  lb.x[0] = px;
  lb.y[0] = py;
  lb.t[0] = 0;
  lb.n = 1;
  shade_loose(r, p, 1, color, depth, lb);
}

}  // namespace

// The state's specialised triangle drawer runs only if the targets passed in have the sample
// counts it was chosen for; otherwise draw_triangle handles the general case. A depth mismatch
// does not matter while the depth test is off.
void draw_primitive(const DrawRecord& r, const Prim& p, Surface* color, Surface* depth, const TileRect& t) {
  switch (p.kind) {
    case PrimKind::Triangle:
      // The drawer was chosen for the samples of the state's targets.
      if (r.state->pixel_path && color->samples == r.state->color->samples &&
          (!r.state->depth_test || (depth && depth->samples == r.state->depth->samples)))
        r.state->pixel_path(r, p, color, depth, t);
      else
        draw_triangle(r, p, color, depth, t);
      break;
    case PrimKind::Line:
      draw_line(r, p, color, depth, t);
      break;
    case PrimKind::Point:
      draw_point(r, p, color, depth, t);
      break;
    case PrimKind::Clear:
      break;
  }
}

}  // namespace platform::d3d9
