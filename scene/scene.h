// A scene: a hierarchy of objects and the procedural meshes hung under them, drawn by
// walking the hierarchy or, when its environment bakes light, from flattened instance
// copies of its meshes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lightbake/environment.h"
#include "lightbake/light_grid.h"
#include "math/matrix4.h"
#include "modeling/mesh_param_types.h"
#include "pack/field_readers.h"
#include "pack/ref.h"
#include "scene/geometry.h"
#include "scene/mesh.h"
#include "scene/scene_object.h"

struct RenderContext;

constexpr uint32_t SCENE_ROOT_CAPACITY = 1024;
constexpr uint32_t SCENE_INSTANCE_CAPACITY = 4096;

struct Scene {
  uint32_t object_count;
  uint32_t mesh_count;
  Ref<Environment> environment;

  SceneObject* objects;
  Mesh* meshes;
  // Objects without parent, in array order.
  SceneObject* roots[SCENE_ROOT_CAPACITY];
  uint32_t root_count;
  // Baked instance copies in depth-first order; 0 means the hierarchy is drawn.
  uint32_t instance_count;
  Geometry* instances;
  // Filled by the bake; nothing reads it while drawing.
  LightGrid light_grid;

  // Objects, meshes, the hierarchy, and for a baking environment the instance copies and
  // their bake.
  void load();
  // Files every object under its parent (or among the roots) and every mesh under its owner.
  void link();
  // Flattens the hierarchy into instance copies, each with its world matrix.
  void bake_instances();
  void bake_object(SceneObject* object, const Matrix4& parent_world);
  // Draws the scene with `transform` applied last.
  void render(RenderContext* ctx, const Matrix4& transform);
};

static_assert(offsetof(Scene, objects) == 16);

extern const FieldDescriptor SCENE_FIELDS;
