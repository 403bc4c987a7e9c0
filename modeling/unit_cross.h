// The normalised cross product a x b.
#pragma once

#include "math/vector3.h"

inline Vector3 unit_cross(const Vector3& a, const Vector3& b) {
  Vector3 c;
  a.cross(&c, b);
  c.normalize();
  return c;
}
