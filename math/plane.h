// The points p with dot(n, p) - d = 0; distance is positive on the side n points to.
#pragma once

#include "math/vector3.h"

struct Plane {
  Vector3 n;
  float d;

  Plane() = default;
  // n = (a, b, c) normalised; d is kept as given, not divided by the length.
  Plane(float a, float b, float c, float d_);

  float distance(const Vector3& p) const;
  // Where the line through p0 and p1 meets the plane, 0 at p0 and 1 at p1;
  // infinite or NaN for a segment parallel to the plane.
  float segment_parameter(const Vector3& p0, const Vector3& p1) const;
  // The meeting point clamped to the segment (NaN gives p0); out may alias.
  Vector3* intersect_segment(Vector3* out, const Vector3& p0, const Vector3& p1) const;
};
static_assert(sizeof(Plane) == 16);
