/*
 * Derives a camera's axes from an eye and a target, and builds matrices from the current fields on
 * request. Set the axes with one of the look functions first; only set_direction also sets fov,
 * which projection_matrix needs.
 */
#include "render/camera.h"

#include <cmath>

#include "math/constant_vectors.h"

const float g_near = 0.2f;
const float g_far = 500.0f;
float g_aspect_ratio;

namespace {

// Beyond this |forward.y| the given up vector is too close to the view direction.
constexpr float VERTICAL_VIEW_LIMIT = 0.99999f;

}  // namespace

void Camera::look_at(const Vector3& from, const Vector3& to, Vector3 up_hint) {
  eye = from;
  target = to;
  vec3_sub(&forward, target, eye);
  forward.normalize();
  // Looking straight down, Y up is parallel to forward and their cross product is zero. With -Z
  // instead, right becomes (-1, 0, 0) and up (0, 0, -1).
  if (std::fabs(forward.y) > VERTICAL_VIEW_LIMIT) up_hint = Vector3(0.0f, 0.0f, -1.0f);
  up_hint.cross(&right, forward);
  right.normalize();
  forward.cross(&up, right);
  up.normalize();
}

void Camera::set_direction(const Vector3& from, const Vector3& direction, float field_of_view) {
  Vector3 to;
  vec3_add(&to, from, direction);
  look_at(from, to, g_axis_y);
  fov = field_of_view;
}

void Camera::look_at_y_up(const Vector3& from, const Vector3& to) { look_at(from, to, g_axis_y); }

Matrix4 Camera::view_matrix() const {
  Matrix4 view;
  view.set_view(eye, forward, right, up);
  return view;
}

Matrix4 Camera::projection_matrix(float aspect, float x_scale) const {
  Matrix4 projection;
  projection.set_perspective(fov, aspect, g_near, g_far, x_scale);
  return projection;
}
