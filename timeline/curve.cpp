#include "timeline/curve.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "math/float_to_int.h"
#include "pack/pack_alloc.h"

// read_fields fills the first five words of a curve and of a key.
static_assert(offsetof(Curve, target_offset) == 16 && offsetof(CurveKey, bias) == 16);
static_assert(offsetof(CurveKey, values) == 20);

void Curve::alloc_keys() {
  keys = static_cast<CurveKey*>(pack_alloc(uint64_t{key_count} * sizeof(CurveKey), 4, 219));
  for (uint32_t i = 0; i < key_count; ++i) {
    keys[i].prev = i > 0 ? &keys[i - 1] : nullptr;
    keys[i].next = i + 1 < key_count ? &keys[i + 1] : nullptr;
  }
}

float wrap_time(int32_t* cycles, float time, float first, float last) {
  const float period = last - first;
  if (period == 0.0f) {
    if (cycles) *cycles = 0;
    return first;
  }
  const float k = std::floor((time - first) / period);
  const float wrapped = time - k * period;
  if (cycles) *cycles = float_to_int(std::nearbyint((time - wrapped) / period));
  return wrapped;
}

float tangent_out(const CurveKey& p, const CurveKey& s, uint32_t i) {
  const CurveKey* r = p.prev;
  switch (p.type) {
    case CURVE_KEY_TCB: {
      const float t = p.tension, c = p.continuity, b = p.bias;
      float sum = (1.0f - t) * (1.0f - c) * (1.0f - b) * (s.values[i] - p.values[i]);
      if (!r) return sum;
      sum = sum + (1.0f - t) * (1.0f + c) * (1.0f + b) * (p.values[i] - r->values[i]);
      return sum * ((s.time - p.time) / (s.time - r->time));
    }
    case CURVE_KEY_LINEAR:
      if (!r) return s.values[i] - p.values[i];
      return (s.values[i] - r->values[i]) * (s.time - p.time) / (s.time - r->time);
    default:
      return 0.0f;
  }
}

float tangent_in(const CurveKey& p, const CurveKey& s, uint32_t i) {
  const CurveKey* n = s.next;
  switch (s.type) {
    case CURVE_KEY_TCB: {
      const float t = s.tension, c = s.continuity, b = s.bias;
      float sum = (1.0f - t) * (1.0f - c) * (1.0f + b) * (s.values[i] - p.values[i]);
      if (!n) return sum;
      sum = sum + (1.0f - t) * (1.0f + c) * (1.0f - b) * (n->values[i] - s.values[i]);
      return sum * ((s.time - p.time) / (n->time - p.time));
    }
    case CURVE_KEY_LINEAR:
      if (!n) return s.values[i] - p.values[i];
      return (n->values[i] - p.values[i]) * (s.time - p.time) / (n->time - p.time);
    default:
      return 0.0f;
  }
}

const float* Curve::evaluate(float x) {
  const uint32_t dim = dimension;
  std::memset(offsets, 0, dim * sizeof(float));
  if (key_count == 0) {
    std::memset(values, 0, dim * sizeof(float));
    return values;
  }
  const CurveKey& first = keys[0];
  const CurveKey& last = keys[key_count - 1];
  if (key_count == 1 || !(x >= first.time)) {
    std::memcpy(values, first.values, dim * sizeof(float));
    return values;
  }
  if (x > last.time) {
    int32_t cycles = 0;
    switch (after_end_mode) {
      case CURVE_AFTER_END_ZERO:
        std::memset(values, 0, dim * sizeof(float));
        return values;
      case CURVE_AFTER_END_REPEAT:
        x = wrap_time(nullptr, x, first.time, last.time);
        break;
      case CURVE_AFTER_END_PING_PONG:
        x = wrap_time(&cycles, x, first.time, last.time);
        if (cycles & 1) x = first.time + last.time - x;
        break;
      case CURVE_AFTER_END_REPEAT_OFFSET: {
        x = wrap_time(&cycles, x, first.time, last.time);
        const float whole = static_cast<float>(cycles);
        for (uint32_t i = 0; i < dim; ++i) offsets[i] = whole * (last.values[i] - first.values[i]);
        break;
      }
      case CURVE_AFTER_END_EXTRAPOLATE: {
        const CurveKey& q = *last.prev;
        const float span = last.time - q.time;
        // Two keys at one time have no incoming slope: the line is flat.
        if (span == 0.0f) {
          std::memcpy(values, last.values, dim * sizeof(float));
          return values;
        }
        const float beyond = x - last.time;
        for (uint32_t i = 0; i < dim; ++i) {
          values[i] = last.values[i] + tangent_in(q, last, i) / span * beyond;
        }
        return values;
      }
      default:  // hold, and any mode the format does not define
        std::memcpy(values, last.values, dim * sizeof(float));
        return values;
    }
  }

  // The mirror of ping-pong can land a rounding step past the last key: the walk stops
  // at the last segment whatever x is.
  const CurveKey* p = &first;
  while (p->next->next && x > p->next->time) p = p->next;
  const CurveKey& s = *p->next;

  if (x == p->time || x == s.time) {
    const float* at = x == p->time ? p->values : s.values;
    for (uint32_t i = 0; i < dim; ++i) values[i] = at[i] + offsets[i];
    return values;
  }
  const float u = (x - p->time) / (s.time - p->time);
  switch (s.type) {
    case CURVE_KEY_TCB: {
      const float u2 = u * u;
      const float u3 = u2 * u;
      const float h01 = 3.0f * u2 - 2.0f * u3;
      const float h00 = 1.0f - h01;
      const float h10 = u3 - 2.0f * u2 + u;
      const float h11 = u3 - u2;
      for (uint32_t i = 0; i < dim; ++i) {
        values[i] = h00 * p->values[i] + h10 * tangent_out(*p, s, i) + h01 * s.values[i] +
                    h11 * tangent_in(*p, s, i) + offsets[i];
      }
      break;
    }
    case CURVE_KEY_LINEAR:
      for (uint32_t i = 0; i < dim; ++i) {
        values[i] = p->values[i] + u * (s.values[i] - p->values[i]) + offsets[i];
      }
      break;
    default:  // step, and any type the format does not define
      for (uint32_t i = 0; i < dim; ++i) values[i] = p->values[i] + offsets[i];
      break;
  }
  return values;
}
