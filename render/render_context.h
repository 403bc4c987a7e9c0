// The per-frame render state handed down the effect tree. Whoever draws writes into it and
// nobody restores it, so a value set by one draw stays for the later draws of the frame.
#pragma once

#include <cstdint>

#include "math/matrix4.h"
#include "math/vector3.h"
#include "math/vector4.h"

class TextureBase;
struct Camera;
struct Light;
struct LightGrid;

constexpr uint32_t TEXTURE_SOURCE_COUNT = 22;
constexpr uint32_t LIGHT_SLOT_COUNT = 3;
constexpr uint32_t SHADER_VECTOR_COUNT = 8;
constexpr uint32_t TEXTURE_SLOT_COUNT = 8;
constexpr uint32_t AMBIENT_DIRECTION_COUNT = 6;
// Sources 1 to 13 point to the context's own mesh texture words, 14 to 21 to the slots.
constexpr uint32_t MESH_TEXTURE_WORD_COUNT = 13;
constexpr uint32_t FIRST_TEXTURE_SLOT_SOURCE = 14;

// The word of texture source 0: always none.
extern TextureBase* const g_null_texture_slot;

struct RenderContext {
  // Each source points to the word a material stage naming it takes its texture from.
  TextureBase* const* texture_sources[TEXTURE_SOURCE_COUNT];
  Light* main_light;
  Light* light_slots[LIGHT_SLOT_COUNT];
  Camera* current_camera;
  float scene_value;
  Matrix4 view;
  Matrix4 projection;
  Matrix4 world;
  Vector3 eye_position;
  Vector4 object_colour;
  Vector4 texture_coordinates;  // scale u, scale v, offset u, offset v
  Vector4 colour_constant;
  float constant_projection_near;
  float constant_projection_far;
  Vector4 ambient_colours[AMBIENT_DIRECTION_COUNT];  // +X, -X, +Y, -Y, +Z, -Z
  LightGrid* light_grid;
  Vector4 shader_vectors[SHADER_VECTOR_COUNT];
  TextureBase* texture_slots[TEXTURE_SLOT_COUNT];
  TextureBase* mesh_texture_words[MESH_TEXTURE_WORD_COUNT];  // sources 1 to 13

  void reset();

  // The word that texture source `source` (below 22) points to; sources 0 to 13 and the slots
  // are written through it. Source 0's word is read-only.
  TextureBase* source_texture(uint32_t source) const { return *texture_sources[source]; }
  TextureBase*& mesh_texture_word(uint32_t source) { return mesh_texture_words[source - 1]; }
};
