/*
 * Implements vector arithmetic, either in place or through an out pointer that receives a finished
 * local result.
 */
#include "math/vector3.h"

#include <cmath>

void Vector3::assign(const Vector3& other) { *this = other; }

float Vector3::length() const { return std::sqrt(length_squared()); }

float Vector3::length_squared() const { return x * x + y * y + z * z; }

void Vector3::normalize() {
  float s = 1.0f / length();
  x *= s;
  y *= s;
  z *= s;
}

Vector3* Vector3::cross(Vector3* out, const Vector3& b) const {
  // All three components are formed before out is written, since later ones still read x and y of
  // the inputs.
  Vector3 r(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  *out = r;
  return out;
}

Vector3* Vector3::max(Vector3* out, const Vector3& b) const {
  Vector3 r(x > b.x ? x : b.x, y > b.y ? y : b.y, z > b.z ? z : b.z);
  *out = r;
  return out;
}

Vector3* Vector3::min(Vector3* out, const Vector3& b) const {
  Vector3 r(x < b.x ? x : b.x, y < b.y ? y : b.y, z < b.z ? z : b.z);
  *out = r;
  return out;
}

void Vector3::lerp_to(const Vector3& target, float t) {
  // The in-place scaling is why target must be another vector: with itself as target, x = 8 and t
  // = 0.25 would become 6, then 7.5 instead of 8.
  float keep = 1.0f - t;
  x *= keep;
  y *= keep;
  z *= keep;
  x += target.x * t;
  y += target.y * t;
  z += target.z * t;
}

float vec3_dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3* vec3_add(Vector3* out, const Vector3& a, const Vector3& b) {
  Vector3 r(a.x + b.x, a.y + b.y, a.z + b.z);
  *out = r;
  return out;
}

Vector3* vec3_sub(Vector3* out, const Vector3& a, const Vector3& b) {
  Vector3 r(a.x - b.x, a.y - b.y, a.z - b.z);
  *out = r;
  return out;
}

// Both comparisons are strict, so eps = 0 rejects even equal values.
static bool near_component(float a, float b, float eps) { return a - eps < b && b < a + eps; }

bool vec3_near_equal(const Vector3& a, const Vector3& b, float eps) {
  return near_component(a.x, b.x, eps) && near_component(a.y, b.y, eps) &&
         near_component(a.z, b.z, eps);
}

Vector3* vec3_lerp(Vector3* out, const Vector3& a, const Vector3& b, float t) {
  // The weight t belongs to a, the first argument: a.x = 8, b.x = 4 and t = 0.25 give 5.
  Vector3 r(b.x + t * (a.x - b.x), b.y + t * (a.y - b.y), b.z + t * (a.z - b.z));
  *out = r;
  return out;
}
