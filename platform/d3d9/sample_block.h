// A 4 x 2 block of a surface with four samples per pixel (samples of a pixel adjacent),
// read and written as four whole vectors and rearranged into one lane vector per sample,
// so that multisampled drawers test, blend and write a block's samples without touching
// them one by one. Only shuffles: the values are those the lane-by-lane access gives.
#pragma once

#include <cstdint>

#include "platform/d3d9/lanes.h"

namespace platform::d3d9 {

// In memory order: row 0 pixels 0-1, row 0 pixels 2-3, row 1 pixels 0-1, row 1 pixels 2-3,
// each pixel's four samples in a row.
struct SampleBlock4 {
  v8u v[4];
};

// r0, r1: sample 0 of the block's first pixel in rows 0 and 1.
QV_LANE_INLINE SampleBlock4 load_samples4(const uint32_t* r0, const uint32_t* r1) {
  return {{load8u(r0), load8u(r0 + 8), load8u(r1), load8u(r1 + 8)}};
}
QV_LANE_INLINE void store_samples4(uint32_t* r0, uint32_t* r1, const SampleBlock4& b) {
  store8u(r0, b.v[0]);
  store8u(r0 + 8, b.v[1]);
  store8u(r1, b.v[2]);
  store8u(r1 + 8, b.v[3]);
}

// Sample S of every lane, in lane order (kLaneDx, kLaneDy).
template <int S>
QV_LANE_INLINE v8u sample_lanes4(const SampleBlock4& b) {
  v8u row0 = __builtin_shufflevector(b.v[0], b.v[1], S, S + 4, S + 8, S + 12, S, S, S, S);
  v8u row1 = __builtin_shufflevector(b.v[2], b.v[3], S, S + 4, S + 8, S + 12, S, S, S, S);
  return __builtin_shufflevector(row0, row1, 0, 1, 8, 9, 2, 3, 10, 11);
}
QV_LANE_INLINE void split_samples4(const SampleBlock4& b, v8u out[4]) {
  out[0] = sample_lanes4<0>(b);
  out[1] = sample_lanes4<1>(b);
  out[2] = sample_lanes4<2>(b);
  out[3] = sample_lanes4<3>(b);
}

// The inverse of split_samples4.
QV_LANE_INLINE SampleBlock4 join_samples4(const v8u s[4]) {
  // Row 0 lanes (0, 1, 4, 5) and row 1 lanes (2, 3, 6, 7), samples 0 and 1 or 2 and 3 paired.
  v8u a01 = __builtin_shufflevector(s[0], s[1], 0, 8, 1, 9, 4, 12, 5, 13);
  v8u a23 = __builtin_shufflevector(s[2], s[3], 0, 8, 1, 9, 4, 12, 5, 13);
  v8u b01 = __builtin_shufflevector(s[0], s[1], 2, 10, 3, 11, 6, 14, 7, 15);
  v8u b23 = __builtin_shufflevector(s[2], s[3], 2, 10, 3, 11, 6, 14, 7, 15);
  return {{__builtin_shufflevector(a01, a23, 0, 1, 8, 9, 2, 3, 10, 11),
           __builtin_shufflevector(a01, a23, 4, 5, 12, 13, 6, 7, 14, 15),
           __builtin_shufflevector(b01, b23, 0, 1, 8, 9, 2, 3, 10, 11),
           __builtin_shufflevector(b01, b23, 4, 5, 12, 13, 6, 7, 14, 15)}};
}

// Every sample of each lane set to that lane's value.
QV_LANE_INLINE SampleBlock4 spread_samples4(v8u x) {
  return {{__builtin_shufflevector(x, x, 0, 0, 0, 0, 1, 1, 1, 1), __builtin_shufflevector(x, x, 4, 4, 4, 4, 5, 5, 5, 5),
           __builtin_shufflevector(x, x, 2, 2, 2, 2, 3, 3, 3, 3), __builtin_shufflevector(x, x, 6, 6, 6, 6, 7, 7, 7, 7)}};
}

// Whether the four samples of every pixel hold the same value.
QV_LANE_INLINE bool samples_uniform4(const SampleBlock4& b) {
  v8i same = ~v8i{};
  for (int k = 0; k < 4; ++k) same &= (v8i)(b.v[k] == __builtin_shufflevector(b.v[k], b.v[k], 0, 0, 0, 0, 4, 4, 4, 4));
  return lane_mask8(same) == 0xFFu;
}

}  // namespace platform::d3d9
