// The field descriptors of the primitive and modifier kinds' parameter blocks.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"

// Scratch for one kind's parameters; not cleared between meshes.
constexpr uint32_t MESH_PARAM_BLOCK_BYTES = 4096;
constexpr uint32_t PRIMITIVE_KIND_COUNT = 14;
constexpr uint32_t MODIFIER_KIND_COUNT = 17;
// A primitive that builds nothing and only names another scene.
constexpr uint32_t PRIMITIVE_SCENE_REFERENCE = 11;
// The stream of the modifier kinds' bytes.
constexpr uint32_t MODIFIER_KIND_STREAM = 29;

extern const FieldDescriptor g_primitive_param_types[PRIMITIVE_KIND_COUNT];
extern const FieldDescriptor g_modifier_param_types[MODIFIER_KIND_COUNT];
