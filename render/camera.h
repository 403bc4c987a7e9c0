// A look-at camera: left-handed view axes and a perspective with a horizontal field of view.
#pragma once

#include "math/matrix4.h"
#include "math/vector3.h"

// The planes of every camera projection.
extern const float g_near;
extern const float g_far;
// The aspect ratio of every projection: the frame renderer sets 1.33 at the start of
// each frame, a camera effect may change it.
extern float g_aspect_ratio;

struct Camera {
  Vector3 eye;
  Vector3 target;
  Vector3 forward;
  Vector3 up;
  Vector3 right;  // up x forward
  float fov;      // across x, in radians

  // A view that is nearly vertical takes -Z as its up vector instead of `up`.
  void look_at(const Vector3& eye, const Vector3& target, Vector3 up);
  // Looks along `direction` with Y up, then keeps `fov`.
  void set_direction(const Vector3& eye, const Vector3& direction, float fov);
  // look_at with Y up; the field of view stays.
  void look_at_y_up(const Vector3& eye, const Vector3& target);
  Matrix4 view_matrix() const;
  // x_scale 1 keeps the field of view horizontal; the aspect ratio widens the vertical scale.
  Matrix4 projection_matrix(float aspect, float x_scale) const;
};
