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

constexpr uint32_t kSegmentsT[] = {3}, kSegmentsS[] = {12};
constexpr uint32_t kCylinderT[] = {3, 4, 4, 4}, kCylinderS[] = {12, 15, 16, 17};
constexpr uint32_t kTorusT[] = {3, 3, 4, 4}, kTorusS[] = {18, 19, 20, 21};
constexpr uint32_t kTaperedT[] = {3, 4, 4}, kTaperedS[] = {12, 13, 14};
constexpr uint32_t kTubeT[] = {2, 2, 3, 4, 4, 18}, kTubeS[] = {22, 23, 24, 25, 26, 27};
constexpr uint32_t kSceneRefT[] = {17}, kSceneRefS[] = {88};

constexpr uint32_t kSmoothT[] = {3}, kSmoothS[] = {30};
constexpr uint32_t kSoftT[] = {9, 4, 9, 9, 9}, kSoftS[] = {31, 32, 33, 34, 35};
constexpr uint32_t kExtrudeT[] = {9, 9, 3, 9, 4, 4, 4, 4}, kExtrudeS[] = {36, 37, 38, 39, 40, 41, 42, 43};
constexpr uint32_t kScatterT[] = {9, 9, 4, 4, 3, 3}, kScatterS[] = {44, 45, 46, 47, 48, 49};
constexpr uint32_t kLatticeT[] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
constexpr uint32_t kLatticeS[] = {50, 51, 52, 53, 53, 53, 53, 53, 53, 53, 53};
constexpr uint32_t kAngleT[] = {4}, kAngleS[] = {54};
constexpr uint32_t kBendT[] = {9, 9, 4, 3}, kBendS[] = {56, 57, 58, 55};
constexpr uint32_t kDisplaceT[] = {3, 4, 4, 4, 19}, kDisplaceS[] = {59, 60, 61, 62, 63};

#define QV_FIELDS(t, s) FieldDescriptor{t, s, sizeof(t) / 4}
constexpr FieldDescriptor kNone{nullptr, nullptr, 0};

}  // namespace

const FieldDescriptor SCENE_FIELDS = QV_FIELDS(kSceneT, kSceneS);
const FieldDescriptor SCENE_OBJECT_FIELDS = QV_FIELDS(kObjectT, kObjectS);
const FieldDescriptor MESH_FIELDS = QV_FIELDS(kMeshT, kMeshS);
const FieldDescriptor SUBMESH_FIELDS = QV_FIELDS(kSubmeshT, kSubmeshS);

const FieldDescriptor g_primitive_param_types[PRIMITIVE_KIND_COUNT] = {
    kNone,
    QV_FIELDS(kSegmentsT, kSegmentsS),
    QV_FIELDS(kSegmentsT, kSegmentsS),
    QV_FIELDS(kSegmentsT, kSegmentsS),
    QV_FIELDS(kCylinderT, kCylinderS),
    kNone,
    QV_FIELDS(kTorusT, kTorusS),
    QV_FIELDS(kTaperedT, kTaperedS),
    QV_FIELDS(kTubeT, kTubeS),
    kNone,
    kNone,
    QV_FIELDS(kSceneRefT, kSceneRefS),
    kNone,
    kNone,
};

const FieldDescriptor g_modifier_param_types[MODIFIER_KIND_COUNT] = {
    kNone,
    QV_FIELDS(kSmoothT, kSmoothS),
    kNone,
    kNone,
    kNone,
    QV_FIELDS(kSoftT, kSoftS),
    kNone,
    QV_FIELDS(kExtrudeT, kExtrudeS),
    kNone,
    QV_FIELDS(kScatterT, kScatterS),
    QV_FIELDS(kLatticeT, kLatticeS),
    QV_FIELDS(kAngleT, kAngleS),
    kNone,
    QV_FIELDS(kBendT, kBendS),
    QV_FIELDS(kDisplaceT, kDisplaceS),
    kNone,
    kNone,
};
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
