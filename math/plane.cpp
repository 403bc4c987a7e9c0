/*
 * Keeps a plane with a unit normal and clamps its crossing with a segment to the segment's ends.
 */
#include "math/plane.h"

#include <cmath>

Plane::Plane(float a, float b, float c, float d_) {
  float s = 1.0f / std::sqrt(a * a + b * b + c * c);
  n = Vector3(a * s, b * s, c * s);
  d = d_;
}

float Plane::distance(const Vector3& p) const { return vec3_dot(n, p) - d; }

float Plane::segment_parameter(const Vector3& p0, const Vector3& p1) const {
  Vector3 dir;
  vec3_sub(&dir, p1, p0);
  // Signed distance changes linearly along the segment: 2 at p0 and -2 at p1 give -2 / -4 = 0.5.
  return -distance(p0) / vec3_dot(n, dir);
}

Vector3* Plane::intersect_segment(Vector3* out, const Vector3& p0, const Vector3& p1) const {
  float t = segment_parameter(p0, p1);
  Vector3 r;
  // NaN fails both range comparisons, so it needs its own test.
  if (t < 0.0f || std::isnan(t)) {
    r = p0;
  } else if (t > 1.0f) {
    r = p1;
  } else {
    r = Vector3(p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z));
  }
  *out = r;
  return out;
}
