// Eight-lane vectors for the pixel path (GCC vector extensions: two SSE2 registers on the
// baseline target). Only exact IEEE operations are used, so results match scalar code.
#pragma once

#include <cstdint>
#include <cstring>

// The vectors only pass between inline functions of one file.
#pragma GCC diagnostic ignored "-Wpsabi"

// The hot functions of the pixel path are compiled twice, for the baseline and for AVX2,
// and the loader picks one for the CPU. Both use the same IEEE operations in the same
// order (no fused multiply-add), so the pictures are the same bit for bit.
// Clang wants the attribute on a member's first declaration; its builds (the fuzzers) take
// the baseline alone.
#if defined(__clang__)
#define QV_LANE_CLONES
#else
#define QV_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
// The specialised drawers are also built for AVX-512 (the same eight lanes in ymm registers:
// twice as many registers, mask registers for the lane tests, wider permutes).
#define QV_LANE_AVX512 "avx512f,avx512vl,avx512bw,avx512dq"
// Helpers of those functions, inlined into each copy (an out-of-line copy would be built
// for one target and pass vectors in the wrong registers for the other).
#define QV_LANE_INLINE inline __attribute__((always_inline))

namespace platform::d3d9 {

// The copies of a specialised drawer, by instruction set.
enum LaneTarget { kLaneBaseline, kLaneAvx2, kLaneAvx512, kLaneTargets };

typedef float v8f __attribute__((vector_size(32)));
typedef int32_t v8i __attribute__((vector_size(32)));
typedef uint32_t v8u __attribute__((vector_size(32)));

QV_LANE_INLINE v8f load8(const float* p) {
  v8f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
QV_LANE_INLINE void store8(float* p, v8f v) { std::memcpy(p, &v, sizeof v); }
QV_LANE_INLINE v8u load8u(const uint32_t* p) {
  v8u v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
QV_LANE_INLINE void store8u(uint32_t* p, v8u v) { std::memcpy(p, &v, sizeof v); }
// Broadcasts through a shuffle: GCC builds the eight-element initialiser lane by lane.
typedef float v4f __attribute__((vector_size(16)));
typedef uint32_t v4u __attribute__((vector_size(16)));
QV_LANE_INLINE v8f splat(float f) {
  v4f v = {f};
  return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
}
QV_LANE_INLINE v8u splatu(uint32_t u) {
  v4u v = {u};
  return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Clamp to 0..1; NaN becomes 0.
QV_LANE_INLINE v8f sat8(v8f v) {
  v8f zero = splat(0.0f), one = splat(1.0f);
  v = v > zero ? v : zero;
  return v < one ? v : one;
}
QV_LANE_INLINE v8f min8(v8f a, v8f b) { return a < b ? a : b; }
QV_LANE_INLINE v8f max8(v8f a, v8f b) { return a > b ? a : b; }

// 0..1 to 8-bit values, rounded to nearest (after clamping).
QV_LANE_INLINE v8u bytes8(v8f v) {
  v8f s = sat8(v) * splat(255.0f) + splat(0.5f);
  return (v8u) __builtin_convertvector(s, v8i);
}

// Channel of packed 0xAARRGGBB values as 0..1 floats; shift 16 red, 8 green, 0 blue, 24 alpha.
QV_LANE_INLINE v8f channel8(v8u packed, int shift) {
  v8i c = (v8i)((packed >> shift) & 0xFFu);
  return __builtin_convertvector(c, v8f) * splat(1.0f / 255.0f);
}

QV_LANE_INLINE v8u pack8(v8f r, v8f g, v8f b, v8f a) {
  return (bytes8(a) << 24) | (bytes8(r) << 16) | (bytes8(g) << 8) | bytes8(b);
}

// Packed 0xAARRGGBB values as r, g, b, a floats; alpha 1 for X8 formats.
QV_LANE_INLINE void unpack8(v8u packed, bool alpha_one, v8f out[4]) {
  out[0] = channel8(packed, 16);
  out[1] = channel8(packed, 8);
  out[2] = channel8(packed, 0);
  out[3] = alpha_one ? splat(1.0f) : channel8(packed, 24);
}

// Depth 0..1 to the codes of a surface whose largest code is `max`, rounded to nearest (the
// remainder decides: the product is exact below 2^24).
QV_LANE_INLINE v8u depth_codes8(v8f z, uint32_t max) {
  v8f v = sat8(z) * splat(float(max));
  v8i i = __builtin_convertvector(v, v8i);
  return (v8u)(i - (v8i)(v - __builtin_convertvector(i, v8f) >= splat(0.5f)));  // true is -1
}

// A lane mask vector (lanes all ones or zero) as one bit per lane: the sign bits of its two halves.
QV_LANE_INLINE uint32_t lane_mask8(v8i m) {
  v4f lo = (v4f)__builtin_shufflevector(m, m, 0, 1, 2, 3), hi = (v4f)__builtin_shufflevector(m, m, 4, 5, 6, 7);
  return uint32_t(__builtin_ia32_movmskps(lo)) | (uint32_t(__builtin_ia32_movmskps(hi)) << 4);
}

// A 4 x 2 block of packed values in lane order (two 2 x 2 quads) from rows r0 and r1 of
// four values each, and back: two row loads and stores with shuffles instead of eight.
QV_LANE_INLINE v8u load_block(const uint32_t* r0, const uint32_t* r1) {
  v4u a, b;
  std::memcpy(&a, r0, sizeof a);
  std::memcpy(&b, r1, sizeof b);
  return __builtin_shufflevector(a, b, 0, 1, 4, 5, 2, 3, 6, 7);
}
QV_LANE_INLINE void store_block(uint32_t* r0, uint32_t* r1, v8u v) {
  v4u a = __builtin_shufflevector(v, v, 0, 1, 4, 5), b = __builtin_shufflevector(v, v, 2, 3, 6, 7);
  std::memcpy(r0, &a, sizeof a);
  std::memcpy(r1, &b, sizeof b);
}

}  // namespace platform::d3d9
