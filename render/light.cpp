#include "render/light.h"

#include "render/camera.h"

void Light::init(const Vector3& at, uint32_t packed, float spare_value, float reach) {
  position = at;
  packed_colour = packed;
  spare = spare_value;
  range = reach;
}

Matrix4 Light::projector_matrix() const {
  // A camera on the light looking along its direction; no perspective, so fov plays no part.
  Camera camera;
  Vector3 target;
  vec3_add(&target, position, direction);
  camera.look_at(position, target, Vector3(0.0f, 1.0f, 0.0f));
  Matrix4 scale;
  scale.set_identity();
  scale.m[0][0] = 0.1f;
  scale.m[1][1] = 0.1f;
  scale.m[2][2] = 0.05f;
  Matrix4 view = camera.view_matrix();
  Matrix4 result;
  view.multiply(&result, scale);
  return result;
}
