// Three-component float vector and its small free operations.
#pragma once

struct Vector3 {
  float x, y, z;

  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void assign(const Vector3& other);
  float length() const;
  float length_squared() const;
  // In place; a zero vector becomes three NaNs (callers never pass one).
  void normalize();
  // The operations writing to `out` may have out alias this or b; they return out.
  Vector3* cross(Vector3* out, const Vector3& b) const;
  // Per component: this's value when strictly greater (smaller), else b's.
  Vector3* max(Vector3* out, const Vector3& b) const;
  Vector3* min(Vector3* out, const Vector3& b) const;
  // this = (1 - t) * this + t * target, each component scaled first; target must not be this.
  void lerp_to(const Vector3& target, float t);
};
static_assert(sizeof(Vector3) == 12);

// (a.x * b.x + a.y * b.y) + a.z * b.z.
float vec3_dot(const Vector3& a, const Vector3& b);
Vector3* vec3_add(Vector3* out, const Vector3& a, const Vector3& b);
Vector3* vec3_sub(Vector3* out, const Vector3& a, const Vector3& b);
// Strictly inside (a - eps, a + eps) on every axis; false for NaN.
bool vec3_near_equal(const Vector3& a, const Vector3& b, float eps);
// out = b + t * (a - b): t = 0 gives b, t = 1 gives a.
Vector3* vec3_lerp(Vector3* out, const Vector3& a, const Vector3& b, float t);
