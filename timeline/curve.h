// An animation track: keys over time whose result is written into an effect's
// parameter block at a stored byte offset.
#pragma once

#include <cstdint>

constexpr uint32_t CURVE_MAX_DIMENSION = 128;

// Interpolation types, chosen by the later key of a segment.
constexpr uint32_t CURVE_KEY_TCB = 0;
constexpr uint32_t CURVE_KEY_LINEAR = 3;
constexpr uint32_t CURVE_KEY_STEP = 4;

// What a curve yields after its last key.
enum CurveAfterEnd : uint32_t {
  CURVE_AFTER_END_ZERO = 0,
  CURVE_AFTER_END_HOLD = 1,
  CURVE_AFTER_END_REPEAT = 2,
  CURVE_AFTER_END_PING_PONG = 3,
  CURVE_AFTER_END_REPEAT_OFFSET = 4,
  CURVE_AFTER_END_EXTRAPOLATE = 5,
};

struct CurveKey {
  float time;
  uint32_t type;
  float tension;
  float continuity;
  float bias;
  float values[CURVE_MAX_DIMENSION];
  CurveKey* prev;
  CurveKey* next;
};

struct Curve {
  uint32_t dimension;
  uint32_t key_count;
  uint32_t unused;
  uint32_t after_end_mode;
  uint32_t target_offset;
  CurveKey* keys;
  // The result of the last evaluation, and the per-channel offset it included.
  float values[CURVE_MAX_DIMENSION];
  float offsets[CURVE_MAX_DIMENSION];

  // One contiguous, linked array of key_count keys (none for 0 keys).
  void alloc_keys();
  // Fills values for `time` and returns them; dimension of them are meaningful.
  const float* evaluate(float time);
};

// `time` folded into [first, last); `cycles` (may be null) receives the number of whole
// periods it was moved by. A zero period gives `first` and 0 cycles.
float wrap_time(int32_t* cycles, float time, float first, float last);
// Hermite tangents of channel i: leaving key p toward s, arriving at s from p.
float tangent_out(const CurveKey& p, const CurveKey& s, uint32_t i);
float tangent_in(const CurveKey& p, const CurveKey& s, uint32_t i);
