// The light gathered by one face during a bake: every baked instance copy owns one per
// face, in face order, and the probe cubes of the light grid have their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "math/vector4.h"

struct FaceLight {
  // Red, green, blue and alpha gathered so far; after the bake red, green and blue are
  // the face's final light level, 0 to 1.
  Vector4 colour;
  // The face's unit normal in world space.
  Vector3 normal;
  // 1 while the face has not yet been met in the image of the current direction.
  uint8_t pending;
};
static_assert(sizeof(FaceLight) == 32 && offsetof(FaceLight, normal) == 16 && offsetof(FaceLight, pending) == 28);
