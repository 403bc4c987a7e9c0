// A scene: objects, meshes and the bake environment it uses.
#pragma once

#include <cstdint>

#include "lightbake/environment.h"
#include "pack/ref.h"

struct SceneObject;
struct Mesh;

struct Scene {
  uint32_t object_count;
  uint32_t mesh_count;
  Ref<Environment> environment;
  SceneObject* objects;
  Mesh* meshes;

  void load();
};
