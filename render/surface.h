// A project record: three textures and a material (or a built-in material's index).
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "pack/ref.h"
#include "render/material.h"
#include "render/texture_base.h"

struct Surface {
  Ref<TextureBase> texture[3];
  Ref<Material> material;
  uint32_t builtin_material;

  void load();
};

extern const FieldDescriptor SURFACE_FIELDS;
