// The loaded production: header counts, one array per record kind, the texture table,
// the registries of effects and scene objects, and the main timeline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/music.h"
#include "pack/field_readers.h"
#include "pack/reference_readers.h"
#include "scene/scene_tables.h"
#include "timeline/effect_list.h"
#include "timeline/effect_tables.h"

class TextureBase;
struct TexGen;
struct RenderTarget;
struct Scene;
struct SceneObject;
struct Surface;
struct Material;
struct Environment;
struct StoredTexture;
class Effect;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;

constexpr uint32_t TEXTURE_TABLE_CAPACITY = 4096;
// Placeholders take no bytes in the pack, only loading-bar steps: without a bound a damaged
// count would stall loading for hours.
constexpr uint32_t PLACEHOLDER_CAPACITY = 4096;

// A record without fields; effects can name one.
struct Placeholder {
  uint8_t unused;
};

struct Project {
  uint32_t texgen_count;
  uint32_t material_count;
  uint32_t scene_count;
  uint32_t render_target_count;
  uint32_t placeholder_count;
  uint32_t effect_list_count;
  uint32_t stored_texture_count;
  uint32_t music_count;
  float progress_step;
  uint32_t surface_count;
  uint32_t environment_count;
  uint32_t vertex_shader_count;
  uint32_t pixel_shader_count;

  TexGen* texgens;
  RenderTarget* render_targets;
  Scene* scenes;
  Surface* surfaces;
  Material* materials;
  Environment* environments;
  IDirect3DVertexShader9** vertex_shaders;
  IDirect3DPixelShader9** pixel_shaders;
  EffectList* effect_lists;
  Placeholder* placeholders;
  StoredTexture* stored_textures;
  Music* music;

  TextureBase* texture_table[TEXTURE_TABLE_CAPACITY];
  Effect* effect_registry[EFFECT_REGISTRY_CAPACITY];
  uint32_t effect_registry_count;
  SceneObject* object_registry[OBJECT_REGISTRY_CAPACITY];
  uint32_t object_registry_count;

  EffectList main_timeline;

  // Everything but the main timeline, in the fixed order of record kinds.
  void load_resources();
};

static_assert(offsetof(Project, progress_step) == 32 && offsetof(Project, pixel_shader_count) == 48);

// The thirteen header fields, read into the project from its first field on.
extern const FieldDescriptor PROJECT_HEADER_FIELDS;

extern Project g_project;
extern Project* g_active_project;

// The embedded pack: its size table and how many bytes are there from it on.
extern const uint32_t* g_pack_sizes;
extern size_t g_pack_length;

// Loads the project from the pack whose size table is at `pack_sizes` (the embedded one
// when it is g_pack_sizes; otherwise `pack_length` bytes must be given).
void load_project(Project* project, const uint32_t* pack_sizes);
void load_project(Project* project, const uint32_t* pack_sizes, size_t pack_length);

// Where the loading bar's steps go (nullptr: the loading bar itself).
using LoadProgressHook = void (*)(float progress);
void set_load_progress_hook(LoadProgressHook hook);
