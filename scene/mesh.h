// A procedural mesh of a scene: its transform, its generator and modifier chain, its
// submesh records and the geometry they build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "pack/field_readers.h"
#include "scene/geometry.h"

struct Scene;
struct SceneObject;

struct Mesh {
  // 1-based object registry index of the owning object; 0 for none (never drawn).
  uint32_t owner_index;
  Vector3 position;
  Vector3 scale;
  // Euler angles in radians.
  Vector3 rotation;
  // The primitive kind.
  uint32_t kind;
  uint32_t modifier_count;
  uint32_t submesh_count;

  // The scene a kind 11 mesh names; nothing uses it further.
  Scene* scene;
  SceneObject* owner;
  // Its matrix holds the mesh's local transform.
  Geometry geometry;

  // Builds the geometry: primitive, adjacency, modifiers, submeshes, buffers.
  void load();
  void load_modifiers();
  void load_submeshes();
};

// The seven pack fields lie in front of the rest.
static_assert(offsetof(Mesh, submesh_count) == 48 && offsetof(Mesh, scene) == 56);

extern const FieldDescriptor MESH_FIELDS;
// Nine fields read into the front of a Submesh.
extern const FieldDescriptor SUBMESH_FIELDS;
