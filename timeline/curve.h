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

// A key's stored fields; its channel values are kept by its curve.
struct CurveKey {
  float time;
  uint32_t type;
  float tension;
  float continuity;
  float bias;
};
static_assert(sizeof(CurveKey) == 20);

// Keys lie in one array in time order, so a key's neighbours are the keys beside it.
// A frame evaluates thousands of curves: keys, their values and the result buffers of
// a curve share one small block.
struct alignas(64) Curve {
  uint32_t dimension;
  uint32_t key_count;
  uint32_t unused;
  uint32_t after_end_mode;
  uint32_t target_offset;
  // Non-zero when the last evaluation left offsets that the next must clear.
  uint32_t offsets_set;
  CurveKey* keys;     // none for 0 keys
  float* key_values;  // dimension values per key, key after key
  // The result of the last evaluation, and the per-channel offset it included (non-zero
  // only after the repeat-with-offset rule).
  float* values;
  float* offsets;

  // The block for key_count keys, their values and the two result buffers.
  void alloc_keys();
  // The same inside a block of the given size made by the caller (zero-filled, 16-byte
  // aligned), for curves that share one.
  static uint64_t key_block_bytes(uint32_t key_count, uint32_t dimension);
  void place_keys(uint8_t* block);
  float* key_value_row(uint32_t k) { return key_values + k * dimension; }
  const float* key_value_row(uint32_t k) const { return key_values + k * dimension; }
  // Fills values for `time` and returns them.
  const float* evaluate(float time);
};

// `time` folded into [first, last); `cycles` (may be null) receives the number of whole
// periods it was moved by. A zero period gives `first` and 0 cycles.
float wrap_time(int32_t* cycles, float time, float first, float last);
// Hermite tangents of channel i: leaving key k toward key k + 1, and arriving at key k
// from key k - 1.
float tangent_out(const Curve& curve, uint32_t k, uint32_t i);
float tangent_in(const Curve& curve, uint32_t k, uint32_t i);

// A whole curve from its eleven shared streams (the stream argument is not used).
uint32_t read_curve(uint32_t stream, void* out);
void read_curve(Curve* out);
// The two halves of read_curve, for a reader that places the keys of several curves
// itself: headers and keys come from separate streams, so reading every header first
// reads the same values.
void read_curve_header(Curve* out);
void read_curve_keys(Curve* out);
