// The two long stretches of a scene's load, building its meshes (generators and
// modifiers) and baking its light, marked for a tool that times them apart. The player
// installs no observer: unobserved, a mark costs one test.
#pragma once

enum class SceneLoadStage { Meshes, Bake };

// Called at the start (`starts` true) and at the end of each stage of every scene load.
using SceneLoadObserver = void (*)(SceneLoadStage stage, bool starts);

// Replaces the observer; nullptr removes it.
void set_scene_load_observer(SceneLoadObserver observer);

void mark_scene_load_stage(SceneLoadStage stage, bool starts);
