// Triangle set-up and traversal shared by the general and the specialised pixel paths:
// edge functions stepped row by row without divisions, the 4 x 2 blocks a triangle covers
// in one tile, and the attribute planes the interpolation evaluates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/lanes.h"
#include "platform/d3d9/raster.h"

namespace platform::d3d9 {

constexpr int kOne = 1 << kSubpixelBits;

inline int64_t floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The same quotient through a double estimate corrected to the exact integer result (the
// estimate is off by at most one for these magnitudes), avoiding a slow 64-bit division.
inline int64_t fast_floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = int64_t(std::floor(double(a) / double(b)));
  if (q * b > a)
    --q;
  else if ((q + 1) * b <= a)
    ++q;
  return q;
}

// Lane l of a batch covers pixel (x + kLaneDx[l], y + kLaneDy[l]): two 2 x 2 quads.
constexpr int kLaneDx[kLanes] = {0, 1, 0, 1, 2, 3, 2, 3};
constexpr int kLaneDy[kLanes] = {0, 0, 1, 1, 0, 0, 1, 1};
inline const v8f kLaneDxf = {0, 1, 0, 1, 2, 3, 2, 3};
inline const v8f kLaneDyf = {0, 0, 1, 1, 0, 0, 1, 1};
inline const v8u kLaneBit = {1, 2, 4, 8, 16, 32, 64, 128};

// Lanes of a bit mask as a lane mask vector (true is all ones).
QV_LANE_INLINE v8i lanes_of(uint32_t bits) { return (v8i)((splatu(bits) & kLaneBit) != splatu(0)); }

// Which of the four columns x .. x + 3 lie in the span [left, right], as four bits.
QV_LANE_INLINE unsigned span_bits(int x, int left, int right) {
  int lo = left - x, hi = right - x;
  if (lo > 3 || hi < 0 || lo > hi) return 0;
  lo = lo < 0 ? 0 : lo;
  hi = hi > 3 ? 3 : hi;
  return (0xFu << lo) & (0xFu >> (3 - hi)) & 0xFu;
}

// Lane bits of the four columns of row 0 (lanes 0, 1, 4, 5) and row 1 (lanes 2, 3, 6, 7).
struct RowLaneTable {
  uint32_t bits[2][16];
  constexpr RowLaneTable() : bits() {
    const int lane[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};
    for (int r = 0; r < 2; ++r)
      for (unsigned m = 0; m < 16; ++m)
        for (int c = 0; c < 4; ++c)
          if (m & (1u << c)) bits[r][m] |= 1u << lane[r][c];
  }
};
inline constexpr RowLaneTable kRowLanes{};

// A linear function of the pixel position: f0 + fx * (x - x0) + fy * (y - y0).
struct Plane {
  float f0, fx, fy;
};

struct PlaneSetup {
  float x0, y0;
  float e1x, e1y, e2x, e2y;  // edges v0->v1, v0->v2 in pixels
  float inv_det;
  Plane make(float f0, float f1, float f2) const {
    float d1 = f1 - f0, d2 = f2 - f0;
    Plane p;
    p.f0 = f0;
    p.fx = (d1 * e2y - d2 * e1y) * inv_det;
    p.fy = (d2 * e1x - d1 * e2x) * inv_det;
    return p;
  }
};

QV_LANE_INLINE v8f eval8(const Plane& p, v8f dx, v8f dy) { return splat(p.f0) + splat(p.fx) * dx + splat(p.fy) * dy; }

// A plane broadcast once per triangle (the same operations as eval8).
struct Plane8 {
  v8f f0, fx, fy;
};
QV_LANE_INLINE Plane8 plane8(const Plane& p) { return {splat(p.f0), splat(p.fx), splat(p.fy)}; }
QV_LANE_INLINE v8f eval8(const Plane8& p, v8f dx, v8f dy) { return p.f0 + p.fx * dx + p.fy * dy; }

// One interpolated group of components (a colour, a coordinate set, the fog factor).
struct AttributeGroup {
  int components;
  bool constant;
  float value[4];  // constant groups
  Plane plane[4];  // perspective groups: planes of value / w
};

// A group from its values at the three vertices. Flat groups take flat_vertex's values;
// wrap has a bit per component interpolated the shorter way round (cylindrical wrapping).
inline void make_group(AttributeGroup& a, float vals[3][4], int components, int flat_vertex, uint8_t wrap,
                       const float iw[3], const PlaneSetup& setup) {
  a.components = components;
  for (int c = 0; c < 3; ++c) {
    if (!(wrap & (1u << c))) continue;
    for (int k = 1; k < 3; ++k) vals[k][c] -= std::floor(vals[k][c] - vals[0][c] + 0.5f);
  }
  bool equal = std::memcmp(vals[0], vals[1], 16) == 0 && std::memcmp(vals[0], vals[2], 16) == 0;
  a.constant = flat_vertex >= 0 || equal;
  if (a.constant) {
    std::memcpy(a.value, vals[flat_vertex >= 0 ? flat_vertex : 0], 16);
    return;
  }
  for (int c = 0; c < components; ++c) a.plane[c] = setup.make(vals[0][c] * iw[0], vals[1][c] * iw[1], vals[2][c] * iw[2]);
}

// One edge function for one sample position, stepped a row at a time: floor(k / m) = q
// with remainder r, so the span limit of each row costs additions only.
struct EdgeStep {
  int64_t q, r, m, dq, dr;
  int kind;  // 1: the span starts at -q; -1: it ends at q; 0: the row is empty when q < 0
  QV_LANE_INLINE void step() {
    q += dq;
    r += dr;
    if (r >= m) {
      r -= m;
      ++q;
    }
  }
};

struct TriangleSetup {
  int x_lo, x_hi, y_lo, y_hi;  // pixels inclusive: triangle bounds within the tile and clip
  int64_t A[3], B[3], X0[3], Y0[3], bias[3];
  PlaneSetup planes;
  Plane iw, z;
  float vertex_iw[3];
  bool small;  // under kSmallSide pixels each way: edge functions fit 32 bits
};

// Triangles narrower and lower than this many pixels are walked with 32-bit edge functions.
constexpr int kSmallSide = 16;

// Bounds, edges and the depth and 1/w planes of a triangle in one tile; false if it draws nothing.
QV_LANE_INLINE bool setup_triangle(const ScreenVertex* const sv[3], const DrawState& s, const TileRect& t,
                                   TriangleSetup& ts) {
  int x_lo = std::max(t.x0, s.clip_x0), x_hi = std::min(t.x1, s.clip_x1) - 1;
  int y_lo = std::max(t.y0, s.clip_y0), y_hi = std::min(t.y1, s.clip_y1) - 1;
  int32_t minx = std::min({sv[0]->X, sv[1]->X, sv[2]->X}), maxx = std::max({sv[0]->X, sv[1]->X, sv[2]->X});
  int32_t miny = std::min({sv[0]->Y, sv[1]->Y, sv[2]->Y}), maxy = std::max({sv[0]->Y, sv[1]->Y, sv[2]->Y});
  ts.x_lo = std::max<int>(x_lo, int(floor_div(minx - kOne, kOne)));
  ts.x_hi = std::min<int>(x_hi, int(floor_div(maxx + kOne, kOne)));
  ts.y_lo = std::max<int>(y_lo, int(floor_div(miny - kOne, kOne)));
  ts.y_hi = std::min<int>(y_hi, int(floor_div(maxy + kOne, kOne)));
  if (ts.x_lo > ts.x_hi || ts.y_lo > ts.y_hi) return false;
  ts.small = int64_t{maxx} - minx < kSmallSide * kOne && int64_t{maxy} - miny < kSmallSide * kOne;
  PlaneSetup& p = ts.planes;
  p.x0 = float(sv[0]->X) / kOne;
  p.y0 = float(sv[0]->Y) / kOne;
  p.e1x = float(sv[1]->X - sv[0]->X) / kOne;
  p.e1y = float(sv[1]->Y - sv[0]->Y) / kOne;
  p.e2x = float(sv[2]->X - sv[0]->X) / kOne;
  p.e2y = float(sv[2]->Y - sv[0]->Y) / kOne;
  float det = p.e1x * p.e2y - p.e2x * p.e1y;
  if (!(det > 0)) return false;
  // Edge i runs from vertex i to vertex i + 1; inside is E >= 0 on top-left edges, E > 0 elsewhere.
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex* a = sv[i];
    const ScreenVertex* b = sv[(i + 1) % 3];
    int64_t dx = int64_t(b->X) - a->X, dy = int64_t(b->Y) - a->Y;
    ts.A[i] = -dy;
    ts.B[i] = dx;
    ts.X0[i] = a->X;
    ts.Y0[i] = a->Y;
    ts.bias[i] = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : -1;
  }
  p.inv_det = 1.0f / det;
  for (int i = 0; i < 3; ++i) ts.vertex_iw[i] = sv[i]->iw;
  const float* iws = ts.vertex_iw;
  ts.iw = p.make(iws[0], iws[1], iws[2]);
  if (iws[0] == iws[1] && iws[0] == iws[2]) ts.iw = Plane{iws[0], 0, 0};
  ts.z = p.make(sv[0]->z, sv[1]->z, sv[2]->z);
  return true;
}

// walk_blocks for a small triangle in one sample, at most 16 columns wide within the tile:
// each row's coverage comes straight from the edge functions, 16 columns at once in 32-bit
// lanes, instead of the divisions that start the stepped spans. The blocks, their order and
// their coverage are those of the stepped walk.
template <class Block>
QV_LANE_INLINE void walk_small_blocks(const TriangleSetup& ts, const int off[2], Block&& block) {
  // Positions within a pixel or two of a side under kSmallSide pixels times edge deltas as
  // small: every term stays under 2^26.
  const v8i columns_lo = {0, 1, 2, 3, 4, 5, 6, 7}, columns_hi = columns_lo + 8;
  v8i at_lo[3], at_hi[3];  // the x terms of each edge at the row's first 16 columns
  for (int i = 0; i < 3; ++i) {
    const int32_t a = int32_t(ts.A[i]);
    const int32_t first = a * (ts.x_lo * kOne + off[0] - int32_t(ts.X0[i]));
    at_lo[i] = (v8i{} + first) + (v8i{} + a * kOne) * columns_lo;
    at_hi[i] = (v8i{} + first) + (v8i{} + a * kOne) * columns_hi;
  }
  // Bit c + 1 of a row's mask: column x_lo + c is covered (bit 0 stands for x_lo - 1, where
  // a block may start).
  const uint32_t columns = ((2u << (ts.x_hi - ts.x_lo)) - 1) << 1;
  auto row_mask = [&](int y) __attribute__((always_inline)) {
    if (y < ts.y_lo || y > ts.y_hi) return 0u;
    v8i in_lo = ~v8i{}, in_hi = ~v8i{};
    for (int i = 0; i < 3; ++i) {
      const int32_t row = int32_t(ts.B[i]) * (y * kOne + off[1] - int32_t(ts.Y0[i])) + int32_t(ts.bias[i]);
      in_lo &= (at_lo[i] + row) >= 0;
      in_hi &= (at_hi[i] + row) >= 0;
    }
    return ((lane_mask8(in_lo) | (lane_mask8(in_hi) << 8)) << 1) & columns;
  };
  const int origin = ts.x_lo - 1;
  for (int y = ts.y_lo & ~1; y <= ts.y_hi; y += 2) {
    const uint32_t rows[2] = {row_mask(y), row_mask(y + 1)};
    const uint32_t any = rows[0] | rows[1];
    if (!any) continue;
    const int ul = origin + __builtin_ctz(any), ur = origin + 31 - __builtin_clz(any);
    for (int x = ul & ~1; x <= ur; x += 4) {
      const unsigned shift = unsigned(x - origin);
      uint32_t cover[kMaxSamples] = {};
      cover[0] = kRowLanes.bits[0][(rows[0] >> shift) & 0xFu] | kRowLanes.bits[1][(rows[1] >> shift) & 0xFu];
      if (cover[0]) block(x, y, cover, cover[0]);
    }
  }
}

// Calls block(x, y, cover) for every 4 x 2 block at (x, y) with a covered sample, in rows
// of blocks from the top; cover[s] has a bit per lane covering sample s (of eval_samples).
template <class Block>
QV_LANE_INLINE void walk_blocks(const TriangleSetup& ts, unsigned eval_samples, const int (*off)[2], Block&& block) {
  if (eval_samples == 1 && ts.small && ts.x_hi - ts.x_lo < 16) {
    walk_small_blocks(ts, off[0], block);
    return;
  }
  EdgeStep edge[kMaxSamples][3];
  for (unsigned smp = 0; smp < eval_samples; ++smp)
    for (int i = 0; i < 3; ++i) {
      EdgeStep& e = edge[smp][i];
      int64_t k = ts.A[i] * (off[smp][0] - ts.X0[i]) + ts.B[i] * (int64_t(ts.y_lo) * kOne + off[smp][1] - ts.Y0[i]) +
                  ts.bias[i];
      int64_t a = ts.A[i] * kOne;
      e.kind = a > 0 ? 1 : a < 0 ? -1 : 0;
      e.m = a > 0 ? a : a < 0 ? -a : 1;
      e.q = fast_floor_div(k, e.m);
      e.r = k - e.q * e.m;
      int64_t d = ts.B[i] * kOne;
      e.dq = fast_floor_div(d, e.m);
      e.dr = d - e.dq * e.m;
    }
  // Spans of the next row: [left, right] pixels inclusive, empty when left > right.
  auto next_span = [&](unsigned smp, int& left, int& right) __attribute__((always_inline)) {
    int64_t lo = ts.x_lo, hi = ts.x_hi;
    bool empty = false;
    for (int i = 0; i < 3; ++i) {
      EdgeStep& e = edge[smp][i];
      if (e.kind > 0)
        lo = std::max(lo, -e.q);
      else if (e.kind < 0)
        hi = std::min(hi, e.q);
      else
        empty |= e.q < 0;
      e.step();
    }
    if (empty || lo > hi) {
      left = 1;
      right = 0;
    } else {
      left = int(lo);
      right = int(hi);
    }
  };
  for (int y = ts.y_lo & ~1; y <= ts.y_hi; y += 2) {
    int left[2][kMaxSamples], right[2][kMaxSamples];
    int ul = INT32_MAX, ur = INT32_MIN;
    for (int row = 0; row < 2; ++row) {
      int yy = y + row;
      for (unsigned smp = 0; smp < eval_samples; ++smp) {
        if (yy < ts.y_lo || yy > ts.y_hi) {
          left[row][smp] = 1;
          right[row][smp] = 0;
          continue;
        }
        next_span(smp, left[row][smp], right[row][smp]);
        if (left[row][smp] <= right[row][smp]) {
          ul = std::min(ul, left[row][smp]);
          ur = std::max(ur, right[row][smp]);
        }
      }
    }
    if (ul > ur) continue;
    // Blocks inside [full_lo, full_hi] are covered in both rows for every sample.
    int full_lo = INT32_MIN, full_hi = INT32_MAX;
    for (int row = 0; row < 2; ++row)
      for (unsigned smp = 0; smp < eval_samples; ++smp) {
        full_lo = std::max(full_lo, left[row][smp]);
        full_hi = std::min(full_hi, right[row][smp]);
      }
    for (int x = ul & ~1; x <= ur; x += 4) {
      uint32_t cover[kMaxSamples] = {};
      uint32_t live = 0;
      if (x >= full_lo && x + 3 <= full_hi) {
        for (unsigned smp = 0; smp < eval_samples; ++smp) cover[smp] = 0xFFu;
        block(x, y, cover, 0xFFu);
        continue;
      }
      for (unsigned smp = 0; smp < eval_samples; ++smp) {
        cover[smp] = kRowLanes.bits[0][span_bits(x, left[0][smp], right[0][smp])] |
                     kRowLanes.bits[1][span_bits(x, left[1][smp], right[1][smp])];
        live |= cover[smp];
      }
      if (live) block(x, y, cover, live);
    }
  }
}

}  // namespace platform::d3d9
