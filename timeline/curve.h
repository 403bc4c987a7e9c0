// An animation track: keys over time whose result is written into an effect's
// parameter block at a stored byte offset.
#pragma once

#include <cstdint>

constexpr uint32_t CURVE_MAX_DIMENSION = 128;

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
  float values[CURVE_MAX_DIMENSION];
  float offsets[CURVE_MAX_DIMENSION];

  // One contiguous, linked array of key_count keys (none for 0 keys).
  void alloc_keys();
};
