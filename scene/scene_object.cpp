/*
 * Loads hierarchy nodes into the shared registry and draws them recursively. Scene::link files the
 * children and meshes after loading, so render has nothing to walk before that.
 */
#include "scene/scene_object.h"

#include "pack/pack_error.h"
#include "scene/mesh.h"
#include "scene/scene_tables.h"

namespace {
constexpr uint32_t kTypes[] = {1, 1, 9, 9, 12, 9, 9, 12};
constexpr uint32_t kStreams[] = {0, 1, 2, 3, 4, 8, 9, 10};
}  // namespace

const FieldDescriptor SCENE_OBJECT_FIELDS = {kTypes, kStreams, 8};

// With three objects registered, index 3 gives entry 2 and index 4 gives null.
SceneObject* registered_object(uint32_t index) {
  const SceneTables t = g_scene_tables.get();
  return index != 0 && index <= *t.object_registry_count ? t.object_registry[index - 1] : nullptr;
}

void SceneObject::load() {
  read_fields(SCENE_OBJECT_FIELDS, this);
  const SceneTables t = g_scene_tables.get();
  if (*t.object_registry_count >= OBJECT_REGISTRY_CAPACITY) {
    pack_fail(0, "more than %u scene objects", OBJECT_REGISTRY_CAPACITY);
  }
  // Registered before its indices resolve, so an index may name the object itself.
  t.object_registry[(*t.object_registry_count)++] = this;
  // An index of an object that loads later gives null; without a parent, Scene::link makes this
  // object a root.
  parent = registered_object(parent_index);
  reference = registered_object(reference_index);
  local.compose_quaternion(rotation, scale, position);
}

void SceneObject::render(RenderContext* ctx, const Matrix4& parent_world) {
  Matrix4 world;
  local.multiply(&world, parent_world);
  // A reference lends its meshes and children but not its own local matrix.
  SceneObject* c = content();
  for (uint32_t i = 0; i < c->mesh_count; ++i) {
    Geometry& g = c->meshes[i]->geometry;
    Matrix4 mesh_world;
    g.render(ctx, *g.matrix.multiply(&mesh_world, world), true);
  }
  for (uint32_t i = 0; i < c->child_count; ++i) c->children[i]->render(ctx, world);
}
