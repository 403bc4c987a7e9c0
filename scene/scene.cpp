#include "scene/scene.h"

#include "pack/pack_error.h"

// Mesh building is not in this build: a pack that holds scenes is refused rather than
// read out of step.
void Scene::load() { pack_fail(96, "scenes are not supported by this build"); }
