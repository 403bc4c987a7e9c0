/*
 * Puts the context into its start state: everything zero, then texture sources 1 to 21 pointed at
 * words inside this same object, so a plain copy of a context would still read its textures from
 * the original.
 */
#include "render/render_context.h"

#include <cstring>

TextureBase* const g_null_texture_slot = nullptr;

void RenderContext::reset() {
  // Has to come first, because it would wipe the pointers and defaults set below.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  texture_sources[0] = &g_null_texture_slot;
  for (uint32_t i = 0; i < MESH_TEXTURE_WORD_COUNT; ++i) texture_sources[1 + i] = &mesh_texture_words[i];
  for (uint32_t i = 0; i < TEXTURE_SLOT_COUNT; ++i) texture_sources[FIRST_TEXTURE_SLOT_SOURCE + i] = &texture_slots[i];
  view.set_identity();
  projection.set_identity();
  world.set_identity();
  object_colour = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  texture_coordinates = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  colour_constant = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  constant_projection_near = 20.0f;
  constant_projection_far = 50.0f;
}
