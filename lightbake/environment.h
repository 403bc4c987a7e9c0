// The bake settings of a scene, a project record.
#pragma once

#include <cstdint>

#include "math/vector3.h"
#include "pack/field_readers.h"
#include "pack/ref.h"
#include "render/texture_base.h"

// Member order must match ENVIRONMENT_FIELDS, and the size must stay 76 bytes with sky at offset
// 72, or the static_assert stops the build.
struct Environment {
  uint32_t enable;
  uint32_t samples;
  uint32_t resolution;
  float radius;
  Vector3 centre;
  float intensity;
  float contrast;
  uint32_t grid_count[3];
  Vector3 grid_centre;
  Vector3 grid_half_size;
  Ref<TextureBase> sky;

  void load();
};

extern const FieldDescriptor ENVIRONMENT_FIELDS;
