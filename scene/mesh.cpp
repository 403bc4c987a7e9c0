#include "scene/mesh.h"

#include <cstring>

#include "modeling/mesh_op_table.h"
#include "modeling/mesh_param_types.h"
#include "pack/pack_error.h"
#include "render/material.h"
#include "render/surface.h"
#include "scene/scene.h"
#include "scene/scene_object.h"

namespace {
constexpr uint32_t kMeshTypes[] = {1, 9, 9, 9, 3, 3, 3};
constexpr uint32_t kMeshStreams[] = {0, 5, 6, 7, 11, 28, 73};
constexpr uint32_t kSubmeshTypes[] = {3, 3, 4, 4, 4, 4, 9, 9, 22};
constexpr uint32_t kSubmeshStreams[] = {64, 67, 68, 69, 70, 71, 65, 66, 72};
}  // namespace

const FieldDescriptor MESH_FIELDS = {kMeshTypes, kMeshStreams, 7};
const FieldDescriptor SUBMESH_FIELDS = {kSubmeshTypes, kSubmeshStreams, 9};

void Mesh::load() {
  scene = nullptr;
  read_fields(MESH_FIELDS, this);
  if (kind >= PRIMITIVE_KIND_COUNT) pack_fail(11, "unknown primitive kind %u", kind);
  // An empty slot names no generator: the pack was not written for this player.
  const MeshOpFunc op = primitive_operator(kind);
  if (!op && kind != PRIMITIVE_SCENE_REFERENCE) pack_fail(11, "primitive kind %u has no generator", kind);
  // Not cleared between meshes, as the operators read only their own fields.
  alignas(16) static uint8_t block[MESH_PARAM_BLOCK_BYTES];
  read_fields(g_primitive_param_types[kind], block);
  if (kind == PRIMITIVE_SCENE_REFERENCE) {
    // Builds nothing: the geometry stays empty.
    Ref<Scene> named;
    std::memcpy(&named, block, sizeof named);
    scene = named.get();
  } else {
    op(&geometry, block);
  }
  geometry.build_adjacency();
  load_modifiers();
  load_submeshes();
  owner = registered_object(owner_index);
  geometry.build_buffers();
  geometry.matrix.compose_euler(rotation, scale, position);
}

void Mesh::load_modifiers() {
  alignas(16) static uint8_t block[MESH_PARAM_BLOCK_BYTES];
  for (uint32_t i = 0; i < modifier_count; ++i) {
    uint32_t modifier;
    read_u8(MODIFIER_KIND_STREAM, &modifier);
    if (modifier >= MODIFIER_KIND_COUNT) pack_fail(MODIFIER_KIND_STREAM, "unknown modifier kind %u", modifier);
    const MeshOpFunc op = modifier_operator(modifier);
    if (!op) pack_fail(MODIFIER_KIND_STREAM, "modifier kind %u has no operator", modifier);
    read_fields(g_modifier_param_types[modifier], block);
    op(&geometry, block);
  }
}

void Mesh::load_submeshes() {
  if (submesh_count > SUBMESH_CAPACITY) {
    pack_fail(73, "%u submeshes exceed the %u of a mesh", submesh_count, SUBMESH_CAPACITY);
  }
  for (uint32_t i = 0; i < submesh_count; ++i) {
    Submesh& s = geometry.submeshes[i];
    read_fields(SUBMESH_FIELDS, &s);
    // A later record takes faces from an earlier one.
    if (s.selector != 0) {
      geometry.assign_submesh_in_box(i, s.box_centre, s.box_half_size);
    } else {
      geometry.assign_submesh_all(i);
    }
    const Surface* surface = s.surface.get();
    if (!surface) continue;
    // The surface's textures go to context sources 1, 5 and 9.
    s.textures[0] = surface->texture[0].get();
    s.textures[3] = surface->texture[1].get();
    s.textures[2] = surface->texture[2].get();
    // The surface's loader keeps its built-in index below the built-in count.
    s.material = surface->material ? surface->material.get() : &g_builtin_materials[surface->builtin_material];
  }
}
