/*
 * Reads animation curves from the pack and evaluates them at a time. Loading runs in a fixed
 * order: the header gives the key count and dimension, these size one block for keys, values and
 * results, and then the keys are filled in. Curve::evaluate first maps times past the end back
 * into the key range or answers them directly, then interpolates one segment. Results and offsets
 * live in the curve itself, so each evaluation overwrites the previous one.
 */
#include "timeline/curve.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "math/float_to_int.h"
#include "pack/data_pack.h"
#include "pack/field_readers.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"

// read_fields fills the first five words of a curve and of a key.
static_assert(offsetof(Curve, target_offset) == 16);

// The two extra rows of d floats are the result and offset buffers. For 2 keys of 3 channels: 40
// bytes of keys and 4 rows of 12 bytes make 88, rounded up to 96.
uint64_t Curve::key_block_bytes(uint32_t n, uint32_t d) {
  // Keys, key values, then values and offsets, rounded up to keep the next block aligned.
  const uint64_t bytes = uint64_t{n} * sizeof(CurveKey) + (uint64_t{n} + 2) * d * sizeof(float);
  return (bytes + 15) & ~uint64_t{15};
}

// Needs key_count and dimension already set, and a block of at least key_block_bytes. For 2 keys
// of 3 channels, key_values starts at byte 40, values at 64 and offsets at 76.
void Curve::place_keys(uint8_t* block) {
  const uint64_t key_bytes = uint64_t{key_count} * sizeof(CurveKey);
  keys = key_count ? reinterpret_cast<CurveKey*>(block) : nullptr;
  key_values = reinterpret_cast<float*>(block + key_bytes);
  values = key_values + uint64_t{key_count} * dimension;
  offsets = values + dimension;
  offsets_set = 0;  // the block is zero-filled
}

void Curve::alloc_keys() { place_keys(static_cast<uint8_t*>(pack_alloc(key_block_bytes(key_count, dimension), 16, 219))); }

// For time 7.5 in the range 1 to 3, k is 3, the result 1.5 and the cycle count 3. A time equal to
// last folds to first.
float wrap_time(int32_t* cycles, float time, float first, float last) {
  const float period = last - first;
  if (period == 0.0f) {
    if (cycles) *cycles = 0;
    return first;
  }
  const float k = std::floor((time - first) / period);
  const float wrapped = time - k * period;
  // Rounds to the nearest whole number because the subtraction can leave the quotient slightly off
  // an integer.
  if (cycles) *cycles = float_to_int(std::nearbyint((time - wrapped) / period));
  return wrapped;
}

namespace {

// A key with its channel values; no key at the ends of the array.
struct KeyAt {
  const CurveKey* key;
  const float* values;
};

KeyAt key_at(const Curve& c, uint32_t k) { return {&c.keys[k], c.key_value_row(k)}; }
// Takes a signed 64-bit index so that callers can ask for the key before 0 or after the last and
// get null pointers.
KeyAt neighbour(const Curve& c, int64_t k) {
  return k >= 0 && k < c.key_count ? key_at(c, static_cast<uint32_t>(k)) : KeyAt{nullptr, nullptr};
}

// Leaving p toward s, by p's own type; r is the key before p.
inline float tangent_leaving(const KeyAt& r, const KeyAt& p, const KeyAt& s, uint32_t i) {
  switch (p.key->type) {
    case CURVE_KEY_TCB: {
      const float t = p.key->tension, c = p.key->continuity, b = p.key->bias;
      float sum = (1.0f - t) * (1.0f - c) * (1.0f - b) * (s.values[i] - p.values[i]);
      if (!r.key) return sum;
      sum = sum + (1.0f - t) * (1.0f + c) * (1.0f + b) * (p.values[i] - r.values[i]);
      return sum * ((s.key->time - p.key->time) / (s.key->time - r.key->time));
    }
    case CURVE_KEY_LINEAR:
      if (!r.key) return s.values[i] - p.values[i];
      return (s.values[i] - r.values[i]) * (s.key->time - p.key->time) / (s.key->time - r.key->time);
    default:
      return 0.0f;
  }
}

// Arriving at s from p, by s's own type; n is the key after s.
inline float tangent_arriving(const KeyAt& p, const KeyAt& s, const KeyAt& n, uint32_t i) {
  switch (s.key->type) {
    case CURVE_KEY_TCB: {
      const float t = s.key->tension, c = s.key->continuity, b = s.key->bias;
      float sum = (1.0f - t) * (1.0f - c) * (1.0f + b) * (s.values[i] - p.values[i]);
      if (!n.key) return sum;
      sum = sum + (1.0f - t) * (1.0f + c) * (1.0f - b) * (n.values[i] - s.values[i]);
      return sum * ((s.key->time - p.key->time) / (n.key->time - p.key->time));
    }
    case CURVE_KEY_LINEAR:
      if (!n.key) return s.values[i] - p.values[i];
      return (n.values[i] - p.values[i]) * (s.key->time - p.key->time) / (n.key->time - p.key->time);
    default:
      return 0.0f;
  }
}

}  // namespace

// Key k + 1 must exist; only the key before k may be missing.
float tangent_out(const Curve& c, uint32_t k, uint32_t i) {
  return tangent_leaving(neighbour(c, int64_t{k} - 1), key_at(c, k), key_at(c, k + 1), i);
}

// k must be at least 1, because key k - 1 is read without a check.
float tangent_in(const Curve& c, uint32_t k, uint32_t i) {
  return tangent_arriving(key_at(c, k - 1), key_at(c, k), neighbour(c, int64_t{k} + 1), i);
}

// Returns the curve's own values buffer, which the next call overwrites.
const float* Curve::evaluate(float x) {
  const uint32_t dim = dimension;
  if (dim == 0) return values;
  // Every path that adds offsets relies on them being zero unless this call sets them, so those of
  // an earlier repeat are cleared first.
  if (offsets_set) {
    std::memset(offsets, 0, dim * sizeof(float));
    offsets_set = 0;
  }
  if (key_count == 0) {
    std::memset(values, 0, dim * sizeof(float));
    return values;
  }
  const uint32_t last_key = key_count - 1;
  const float first_time = keys[0].time, last_time = keys[last_key].time;
  const float* first_values = key_value_row(0);
  const float* last_values = key_value_row(last_key);
  // Written as a negated comparison so that a NaN time also takes the first key's values.
  if (key_count == 1 || !(x >= first_time)) {
    std::memcpy(values, first_values, dim * sizeof(float));
    return values;
  }
  if (x > last_time) {
    int32_t cycles = 0;
    switch (after_end_mode) {
      case CURVE_AFTER_END_ZERO:
        std::memset(values, 0, dim * sizeof(float));
        return values;
      case CURVE_AFTER_END_REPEAT:
        x = wrap_time(nullptr, x, first_time, last_time);
        break;
      case CURVE_AFTER_END_PING_PONG:
        x = wrap_time(&cycles, x, first_time, last_time);
        // Odd cycles run backward: with keys from 0 to 2, time 2.5 folds to 0.5 and is mirrored to
        // 1.5.
        if (cycles & 1) x = first_time + last_time - x;
        break;
      case CURVE_AFTER_END_REPEAT_OFFSET: {
        x = wrap_time(&cycles, x, first_time, last_time);
        const float whole = static_cast<float>(cycles);
        // Each whole period adds the rise from first to last key. Values going from 1 to 4 with 2
        // cycles passed add 6, which keeps the curve continuous across the wrap.
        for (uint32_t i = 0; i < dim; ++i) offsets[i] = whole * (last_values[i] - first_values[i]);
        offsets_set = 1;
        break;
      }
      case CURVE_AFTER_END_EXTRAPOLATE: {
        const float span = last_time - keys[last_key - 1].time;
        // Two keys at one time have no incoming slope: the line is flat.
        if (span == 0.0f) {
          std::memcpy(values, last_values, dim * sizeof(float));
          return values;
        }
        const float beyond = x - last_time;
        for (uint32_t i = 0; i < dim; ++i) {
          // The tangent spans the whole segment, so dividing by its length gives a slope per unit
          // of time: tangent 6 over span 2, taken 1 past the end, adds 3.
          values[i] = last_values[i] + tangent_in(*this, last_key, i) / span * beyond;
        }
        return values;
      }
      default:  // hold, and any mode the format does not define
        std::memcpy(values, last_values, dim * sizeof(float));
        return values;
    }
  }

  // The mirror of ping-pong can land a rounding step past the last key: the search stops
  // at the last segment whatever x is.
  uint32_t k = 0;
  while (k + 1 < last_key && x > keys[k + 1].time) ++k;
  const KeyAt p = key_at(*this, k), s = key_at(*this, k + 1);

  // A time exactly on a key yields that key's values without interpolation. When several keys
  // share the time, the earliest wins, since the search stops at it.
  if (x == p.key->time || x == s.key->time) {
    const float* at = x == p.key->time ? p.values : s.values;
    for (uint32_t i = 0; i < dim; ++i) values[i] = at[i] + offsets[i];
    return values;
  }
  const float u = (x - p.key->time) / (s.key->time - p.key->time);
  // The later key selects the interpolation, while each tangent follows its own key's type, so a
  // TCB segment can start with a linear key's tangent.
  switch (s.key->type) {
    case CURVE_KEY_TCB: {
      const KeyAt before = neighbour(*this, int64_t{k} - 1), after = neighbour(*this, int64_t{k} + 2);
      const float u2 = u * u;
      const float u3 = u2 * u;
      // Cubic Hermite weights. At u = 0.5 the two key values weigh 0.5 each and the tangents 0.125
      // and -0.125.
      const float h01 = 3.0f * u2 - 2.0f * u3;
      const float h00 = 1.0f - h01;
      const float h10 = u3 - 2.0f * u2 + u;
      const float h11 = u3 - u2;
      for (uint32_t i = 0; i < dim; ++i) {
        values[i] = h00 * p.values[i] + h10 * tangent_leaving(before, p, s, i) + h01 * s.values[i] +
                    h11 * tangent_arriving(p, s, after, i) + offsets[i];
      }
      break;
    }
    case CURVE_KEY_LINEAR:
      for (uint32_t i = 0; i < dim; ++i) values[i] = p.values[i] + u * (s.values[i] - p.values[i]) + offsets[i];
      break;
    default:  // step, and any type the format does not define
      for (uint32_t i = 0; i < dim; ++i) values[i] = p.values[i] + offsets[i];
      break;
  }
  return values;
}

// The limits are tested here because key_block_bytes later multiplies both numbers into an
// allocation size.
void read_curve_header(Curve* out) {
  read_fields(CURVE_HEADER_FIELDS, out);
  if (out->dimension > CURVE_MAX_DIMENSION) {
    pack_fail(222, "a curve of %u channels exceeds its %u", out->dimension, CURVE_MAX_DIMENSION);
  }
  // Every key takes 4 bytes of stream 225, so a larger count cannot be in the pack.
  if (out->key_count > static_cast<size_t>(g_pack_end - g_pack_cursor[225]) / 4) {
    pack_fail(219, "a curve of %u keys is more than the pack holds", out->key_count);
  }
}

// The key arrays must already be placed. All values come from one stream, so key order and channel
// order must stay as they are.
void read_curve_keys(Curve* out) {
  for (uint32_t k = 0; k < out->key_count; ++k) {
    read_fields(CURVE_KEY_FIELDS, &out->keys[k]);
    float* values = out->key_value_row(k);
    for (uint32_t c = 0; c < out->dimension; ++c) read_u32(CURVE_VALUE_STREAM, &values[c]);
  }
}

void read_curve(Curve* out) {
  read_curve_header(out);
  out->alloc_keys();
  read_curve_keys(out);
}

uint32_t read_curve(uint32_t, void* out) {
  read_curve(static_cast<Curve*>(out));
  return 0;
}

// Registers the reader for field type 27 during static initialisation. The cast picks the
// two-argument overload, and the comma expression supplies the bool.
static const bool g_curve_reader_installed =
    (install_field_reader(27, static_cast<FieldReader>(read_curve)), true);
