// A node of a scene's hierarchy: a transform, children, meshes, and optionally another
// object whose content it shows under its own transform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/matrix4.h"
#include "math/quaternion.h"
#include "math/vector3.h"
#include "pack/field_readers.h"

struct Mesh;
struct RenderContext;

constexpr uint32_t OBJECT_CHILD_CAPACITY = 1024;
constexpr uint32_t OBJECT_MESH_CAPACITY = 256;

struct SceneObject {
  // 1-based indices into the project's object registry; 0 for none.
  uint32_t parent_index;
  uint32_t reference_index;
  Vector3 position;
  Vector3 scale;
  Quaternion rotation;
  // Read from the pack and used by nothing.
  Vector3 second_position;
  Vector3 second_scale;
  Quaternion second_rotation;

  uint32_t child_count;
  uint32_t mesh_count;
  SceneObject* parent;
  // The object whose meshes and children this one shows instead of its own.
  SceneObject* reference;
  // Scale, then rotation, then translation.
  Matrix4 local;
  SceneObject* children[OBJECT_CHILD_CAPACITY];
  Mesh* meshes[OBJECT_MESH_CAPACITY];

  // Reads the record and registers it; parent and reference resolve to objects
  // registered so far (this one included).
  void load();
  // Draws the content's meshes, then its children, under local * parent world.
  void render(RenderContext* ctx, const Matrix4& parent_world);
  // The object whose meshes and children are shown in this one's place.
  SceneObject* content() { return reference ? reference : this; }
};

// The eight pack fields lie in front of the rest.
static_assert(offsetof(SceneObject, second_rotation) == 72 && offsetof(SceneObject, child_count) == 88);

extern const FieldDescriptor SCENE_OBJECT_FIELDS;

// The object of a 1-based registry index; none for 0 or an entry not yet registered.
SceneObject* registered_object(uint32_t index);
