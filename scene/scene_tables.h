// What the scene loaders look up in the project being loaded: its scenes, and the
// registry of every scene object loaded so far, which parent and reference indices name.
#pragma once

#include <cstdint>

#include "pack/project_tables.h"

struct Scene;
struct SceneObject;

constexpr uint32_t OBJECT_REGISTRY_CAPACITY = 16384;

struct SceneTables {
  const Scene* scenes;
  uint32_t scene_count;
  // OBJECT_REGISTRY_CAPACITY entries, the first *object_registry_count of them loaded.
  SceneObject** object_registry;
  uint32_t* object_registry_count;
};

inline constinit ProjectTables<SceneTables> g_scene_tables;
