// The renderer's records of the project being loaded, for the numbers load messages give.
#pragma once

#include <cstdint>

#include "pack/project_tables.h"

struct Material;
struct RenderTarget;
struct StoredTexture;
struct Surface;

struct RenderTables {
  const Material* materials;
  uint32_t material_count;
  const RenderTarget* render_targets;
  uint32_t render_target_count;
  const StoredTexture* stored_textures;
  uint32_t stored_texture_count;
  const Surface* surfaces;
  uint32_t surface_count;
};

inline constinit ProjectTables<RenderTables> g_render_tables;
