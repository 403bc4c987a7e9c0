/*
 * Turns distance from a centre into a weight: distance 1 with radius 4 gives 0.75.
 */
#include "scene/distance_falloff.h"

float distance_falloff(const Vector3& point, const Vector3& centre, float radius) {
  Vector3 offset;
  const float d = vec3_sub(&offset, point, centre)->length();
  if (d > radius) return 0.0f;
  return 1.0f - d / radius;
}
