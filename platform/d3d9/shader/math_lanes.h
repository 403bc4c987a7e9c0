// One lane's result of the instructions whose values come from the maths library (exp2f,
// log2f, frexpf, powf). The interpreter computes them here, and compiled vertex routines
// call these same functions lane by lane, so both give the same bits.
#pragma once

#include <cmath>
#include <limits>

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9::shader {

struct LaneResult {
  float x, y, z, w;
};

inline void put_lane(Lanes4& r, int l, const LaneResult& v) {
  r.c[0][l] = v.x;
  r.c[1][l] = v.y;
  r.c[2][l] = v.z;
  r.c[3][l] = v.w;
}

inline float exp_lane(float x) { return exp2f(x); }

inline float log_lane(float x) {
  x = std::fabs(x);
  return x == 0.0f ? -std::numeric_limits<float>::infinity() : log2f(x);
}

// expp: 2^floor(w), the fraction, 2^w, 1.
inline LaneResult expp_lane(float w) {
  const float f = floorf(w);
  return {exp2f(f), w - f, exp2f(w), 1.0f};
}

// logp: exponent, mantissa in [1, 2), log2 |w|, 1.
inline LaneResult logp_lane(float w) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float v = std::fabs(w);
  if (v == 0.0f || !std::isfinite(v)) return {v == 0.0f ? -kInf : kInf, 1.0f, v == 0.0f ? -kInf : v, 1.0f};
  int e;
  const float m = frexpf(v, &e);  // v = m * 2^e, m in [0.5, 1)
  return {float(e - 1), m * 2.0f, log2f(v), 1.0f};
}

// lit from x = n.l, y = n.h and the power p (clamped to +-127.9961).
inline LaneResult lit_lane(float x, float y, float p) {
  const float limit = 127.9961f;
  p = p > limit ? limit : p < -limit ? -limit : p;
  return {1.0f, x > 0.0f ? x : 0.0f, x > 0.0f && y > 0.0f ? powf(y, p) : 0.0f, 1.0f};
}

}  // namespace platform::d3d9::shader
