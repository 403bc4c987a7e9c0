#include "scene/scene.h"

#include <cstddef>
#include <cstring>

#include "pack/data_pack.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "pack/project.h"

static_assert(offsetof(SceneObject, second_rotation) == 72 && offsetof(SceneObject, parent) == 88);
static_assert(offsetof(Mesh, submesh_count) == 48);

namespace {

constexpr uint32_t kSceneT[] = {1, 1, 23}, kSceneS[] = {96, 97, 87};
constexpr uint32_t kObjectT[] = {1, 1, 9, 9, 12, 9, 9, 12}, kObjectS[] = {0, 1, 2, 3, 4, 8, 9, 10};
constexpr uint32_t kMeshT[] = {1, 9, 9, 9, 3, 3, 3}, kMeshS[] = {0, 5, 6, 7, 11, 28, 73};
constexpr uint32_t kSubmeshT[] = {3, 3, 4, 4, 4, 4, 9, 9, 22}, kSubmeshS[] = {64, 67, 68, 69, 70, 71, 65, 66, 72};

#define QV_FIELDS(t, s) FieldDescriptor{t, s, sizeof(t) / 4}

}  // namespace

const FieldDescriptor SCENE_FIELDS = QV_FIELDS(kSceneT, kSceneS);
const FieldDescriptor SCENE_OBJECT_FIELDS = QV_FIELDS(kObjectT, kObjectS);
const FieldDescriptor MESH_FIELDS = QV_FIELDS(kMeshT, kMeshS);
const FieldDescriptor SUBMESH_FIELDS = QV_FIELDS(kSubmeshT, kSubmeshS);

#undef QV_FIELDS

static SceneObject* registered(uint32_t index) {
  Project* p = g_active_project;
  return index != 0 && index <= p->object_registry_count ? p->object_registry[index - 1] : nullptr;
}

// The records are read in their stored order; building the meshes, linking the
// hierarchy and baking belong to the scene's own subsystem and are not done here.
void Scene::load() {
  read_fields(SCENE_FIELDS, this);
  if (object_count > OBJECT_REGISTRY_CAPACITY) {
    pack_fail(96, "%u objects exceed the %u of the object registry", object_count, OBJECT_REGISTRY_CAPACITY);
  }
  objects = static_cast<SceneObject*>(pack_alloc(uint64_t{object_count} * sizeof(SceneObject), 4, 96));
  for (uint32_t i = 0; i < object_count; ++i) objects[i].load();
  // Every mesh reads a position of 12 bytes from stream 5.
  if (mesh_count > static_cast<size_t>(g_pack_end - g_pack_cursor[5]) / 12) {
    pack_fail(97, "%u meshes are more than the pack holds", mesh_count);
  }
  meshes = static_cast<Mesh*>(pack_alloc(uint64_t{mesh_count} * sizeof(Mesh), 4, 97));
  for (uint32_t i = 0; i < mesh_count; ++i) meshes[i].load();
}

void SceneObject::load() {
  read_fields(SCENE_OBJECT_FIELDS, this);
  Project* p = g_active_project;
  if (p->object_registry_count >= OBJECT_REGISTRY_CAPACITY) {
    pack_fail(0, "more than %u scene objects", OBJECT_REGISTRY_CAPACITY);
  }
  p->object_registry[p->object_registry_count++] = this;
  parent = registered(parent_index);
  reference = registered(reference_index);
}

void Mesh::load() {
  scene = nullptr;
  read_fields(MESH_FIELDS, this);
  if (kind >= PRIMITIVE_KIND_COUNT) pack_fail(11, "unknown primitive kind %u", kind);
  alignas(4) uint8_t block[MESH_PARAM_BLOCK_BYTES];
  read_fields(g_primitive_param_types[kind], block);
  if (kind == PRIMITIVE_SCENE_REFERENCE) {
    Ref<Scene> ref;
    std::memcpy(&ref, block, 4);
    scene = ref.get();
  }
  load_modifiers();
  load_submeshes();
  owner = registered(owner_index);
}

void Mesh::load_modifiers() {
  alignas(4) uint8_t block[MESH_PARAM_BLOCK_BYTES];
  for (uint32_t i = 0; i < modifier_count; ++i) {
    uint32_t modifier;
    read_u8(MODIFIER_KIND_STREAM, &modifier);
    if (modifier >= MODIFIER_KIND_COUNT) pack_fail(MODIFIER_KIND_STREAM, "unknown modifier kind %u", modifier);
    read_fields(g_modifier_param_types[modifier], block);
  }
}

void Mesh::load_submeshes() {
  if (submesh_count > SUBMESH_CAPACITY) {
    pack_fail(73, "%u submeshes exceed the %u of a mesh", submesh_count, SUBMESH_CAPACITY);
  }
  for (uint32_t i = 0; i < submesh_count; ++i) read_fields(SUBMESH_FIELDS, &geometry.submeshes[i]);
}
