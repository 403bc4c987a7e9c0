/*
 * Evaluates a position or a tangent on a curve through a point list. Both functions let segment_at
 * turn t into a start index and a fraction, derive four weights from the fraction, and have blend
 * sum four consecutive points. They return out, so a caller can chain a call such as normalize().
 */
#include "modeling/spline.h"

#include "math/float_to_int.h"

namespace {

// The segment of parameter t: its first point's index and the fraction within it.
uint32_t segment_at(uint32_t count, float t, float* f) {
  const float s = static_cast<float>(count - 3) * t;
  const uint32_t i = static_cast<uint32_t>(float_to_int(s)) % count;
  *f = s - static_cast<float>(i);
  return i;
}

Vector3* blend(Vector3* out, const Vector3* points, uint32_t count, uint32_t i, const float w[4]) {
  const Vector3& p0 = points[i];
  // The indices wrap to stay inside the list. With 6 points and t = 1, i is 3 and f is 0, so p3
  // wraps to points[0], but its weight is 0 and the result is points[4].
  const Vector3& p1 = points[(i + 1) % count];
  const Vector3& p2 = points[(i + 2) % count];
  const Vector3& p3 = points[(i + 3) % count];
  *out = Vector3(((w[0] * p0.x + w[1] * p1.x) + w[2] * p2.x) + w[3] * p3.x,
                 ((w[0] * p0.y + w[1] * p1.y) + w[2] * p2.y) + w[3] * p3.y,
                 ((w[0] * p0.z + w[1] * p1.z) + w[2] * p2.z) + w[3] * p3.z);
  return out;
}

}  // namespace

Vector3* spline_point(Vector3* out, const Vector3* points, uint32_t count, float t) {
  float f;
  const uint32_t i = segment_at(count, t, &f);
  const float f2 = f * f, f3 = f2 * f;
  // The weights sum to 1. They are 0, 1, 0, 0 at f = 0 and 0, 0, 1, 0 at f = 1, so adjoining
  // segments meet at the shared point.
  const float w[4] = {-0.5f * f3 + f2 - 0.5f * f, 1.5f * f3 - 2.5f * f2 + 1.0f,
                      -1.5f * f3 + 2.0f * f2 + 0.5f * f, 0.5f * f3 - 0.5f * f2};
  return blend(out, points, count, i, w);
}

Vector3* spline_tangent(Vector3* out, const Vector3* points, uint32_t count, float t) {
  float f;
  const uint32_t i = segment_at(count, t, &f);
  const float f2 = f * f;
  // Derivatives of the position weights, summing to 0. At f = 0 they give half of p2 - p0.
  const float w[4] = {-0.5f + 2.0f * f - 1.5f * f2, -5.0f * f + 4.5f * f2,
                      0.5f + 4.0f * f - 4.5f * f2, -f + 1.5f * f2};
  return blend(out, points, count, i, w);
}
