/*
 * Connects the render, texture generator, scene and effect tables to whichever project is active.
 * Each table object is given a function that builds its view from g_active_project, so the views
 * point into the project's own arrays and hold no copies of them.
 */
#include "pack/active_project_tables.h"

#include "pack/project.h"
#include "render/render_tables.h"
#include "scene/scene_tables.h"
#include "texgen/texgen_tables.h"
#include "timeline/effect_tables.h"

namespace {

// Each reads the project that is active at the moment of the lookup; without one the
// tables are empty.

RenderTables active_render_tables() {
  const Project* p = g_active_project;
  if (!p) return {};
  return {p->materials,       p->material_count,       p->render_targets, p->render_target_count,
          p->stored_textures, p->stored_texture_count, p->surfaces,       p->surface_count};
}

TexGenTables active_texgen_tables() {
  const Project* p = g_active_project;
  if (!p) return {};
  return {p->texgens, p->texgen_count};
}

SceneTables active_scene_tables() {
  Project* p = g_active_project;
  if (!p) return {};
  // The registry count goes by address, so the table's user works with the project's own counter,
  // while scene_count is a plain value.
  return {p->scenes, p->scene_count, p->object_registry, &p->object_registry_count};
}

EffectTables active_effect_tables() {
  Project* p = g_active_project;
  if (!p) return {};
  return {p->effect_registry, &p->effect_registry_count};
}

}  // namespace

// Hands over the functions, not their results, so no project has to be active yet.
void install_active_project_tables() {
  g_render_tables.install(active_render_tables);
  g_texgen_tables.install(active_texgen_tables);
  g_scene_tables.install(active_scene_tables);
  g_effect_tables.install(active_effect_tables);
}
