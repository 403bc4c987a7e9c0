// A light for shaders: position, direction, colour and range, and a projector matrix.
#pragma once

#include <cstdint>

#include "math/matrix4.h"
#include "math/vector3.h"
#include "math/vector4.h"

struct Light {
  Vector3 position;
  Vector3 direction;
  Vector4 colour;          // red, green, blue, alpha in 0..1, as shaders receive it
  uint32_t packed_colour;  // 0xAARRGGBB, as given to init
  float fov;               // the projector's; the projector matrix does not use it
  float spare;             // kept, read by nothing
  float range;

  // Direction, field of view and the float colour are left as they are: the caller sets the colour.
  void init(const Vector3& position, uint32_t packed_colour, float spare, float range);
  // Light space of a camera on the light, scaled by 0.1 across and 0.05 along the direction.
  Matrix4 projector_matrix() const;
};
