// The bake settings of a scene, a project record.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "pack/ref.h"
#include "render/texture_base.h"

struct Environment {
  uint32_t enable;
  uint32_t samples;
  uint32_t resolution;
  float radius;
  float centre[3];
  float intensity;
  float contrast;
  uint32_t grid_count[3];
  float grid_centre[3];
  float grid_half_size[3];
  Ref<TextureBase> sky;

  void load();
};

extern const FieldDescriptor ENVIRONMENT_FIELDS;
