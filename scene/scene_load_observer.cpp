/*
 * Keeps one observer for the whole program and passes each stage mark to it, if set.
 */
#include "scene/scene_load_observer.h"

namespace {
SceneLoadObserver g_observer = nullptr;
}  // namespace

void set_scene_load_observer(SceneLoadObserver observer) { g_observer = observer; }

void mark_scene_load_stage(SceneLoadStage stage, bool starts) {
  if (g_observer) g_observer(stage, starts);
}
