// A scene: objects, meshes and the bake environment it uses, as read from the pack.
#pragma once

#include <cstdint>

#include "lightbake/environment.h"
#include "math/quaternion.h"
#include "math/vector3.h"
#include "modeling/mesh_param_types.h"
#include "pack/field_readers.h"
#include "pack/ref.h"
#include "render/surface.h"
#include "scene/geometry.h"


struct Scene;

struct SceneObject {
  uint32_t parent_index;
  uint32_t reference_index;
  Vector3 position;
  Vector3 scale;
  Quaternion rotation;
  Vector3 second_position;
  Vector3 second_scale;
  Quaternion second_rotation;
  SceneObject* parent;
  SceneObject* reference;

  void load();
};

struct Mesh {
  uint32_t owner_index;
  Vector3 position;
  Vector3 scale;
  Vector3 rotation;
  uint32_t kind;
  uint32_t modifier_count;
  uint32_t submesh_count;
  Scene* scene;
  SceneObject* owner;
  Geometry geometry;

  void load();
  void load_modifiers();
  void load_submeshes();
};

struct Scene {
  uint32_t object_count;
  uint32_t mesh_count;
  Ref<Environment> environment;
  SceneObject* objects;
  Mesh* meshes;

  void load();
};

extern const FieldDescriptor SCENE_FIELDS;
extern const FieldDescriptor SCENE_OBJECT_FIELDS;
extern const FieldDescriptor MESH_FIELDS;
extern const FieldDescriptor SUBMESH_FIELDS;
