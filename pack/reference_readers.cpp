/*
 * Resolves record numbers read from the pack into reference slots, using the arrays of
 * g_active_project. That pointer, the counts and the arrays must therefore be set before any of
 * these readers runs. Most kinds number their records from 1 and keep 0 for none; texture
 * generators and environments count from 0 and have no way to say none. Each reader fills one
 * 4-byte slot and returns 4, and a number out of range ends the load.
 */
#include "pack/reference_readers.h"

#include "lightbake/environment.h"
#include "pack/field_readers.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "scene/scene.h"
#include "texgen/texgen.h"

uint32_t read_texgen_bitmap_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  uint32_t n = read_zero_based(stream, p->texgen_count, "texture generator");
  // Refers to the member inside the generator's record, whose address is fixed once the array is
  // allocated.
  put_ref(out, &p->texgens[n].output);
  return 4;
}

uint32_t read_texgen_detail_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  uint32_t n = read_zero_based(stream, p->texgen_count, "texture generator");
  put_ref(out, p->texgens[n].detail);
  return 4;
}

uint32_t read_scene_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->scenes, p->scene_count, "scene");
}

// Textures are numbered across their kinds: render targets, then generated, then stored. With 2
// render targets and 3 generators, reference 4 reads entry 3, the second generator's texture. The
// entry's present address is copied, so the texture must already be in the table.
uint32_t read_texture_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  uint32_t n = read_ref_number(stream);
  if (n > TEXTURE_TABLE_CAPACITY) {
    pack_fail(stream, "texture reference %u outside the %u-entry texture table", n,
              TEXTURE_TABLE_CAPACITY);
  }
  put_ref(out, n == 0 ? nullptr : p->texture_table[n - 1]);
  return 4;
}

uint32_t read_material_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->materials, p->material_count, "material");
}

uint32_t read_surface_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->surfaces, p->surface_count, "surface");
}

uint32_t read_environment_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  // With no environments in the project, every number is refused, 0 included.
  uint32_t n = read_zero_based(stream, p->environment_count, "environment");
  put_ref(out, &p->environments[n]);
  return 4;
}

// The array holds shader pointers, so the slot refers to the array element and not to the shader
// itself. It can be resolved before the shader is created.
uint32_t read_vertex_shader_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->vertex_shaders, p->vertex_shader_count, "vertex shader");
}

uint32_t read_pixel_shader_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->pixel_shaders, p->pixel_shader_count, "pixel shader");
}

uint32_t read_effect_list_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->effect_lists, p->effect_list_count, "effect list");
}

uint32_t read_render_target_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->render_targets, p->render_target_count, "render target");
}

uint32_t read_placeholder_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->placeholders, p->placeholder_count, "placeholder");
}

uint32_t read_music_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->music, p->music_count, "music record");
}

// The numbers are the field types used in the schemas and must match them. Types 14 and 27, which
// also start unresolved, are not set here.
void install_reference_readers() {
  install_field_reader(16, read_texgen_bitmap_ref);
  install_field_reader(17, read_scene_ref);
  install_field_reader(19, read_texgen_detail_ref);
  install_field_reader(20, read_texture_ref);
  install_field_reader(21, read_material_ref);
  install_field_reader(22, read_surface_ref);
  install_field_reader(23, read_environment_ref);
  install_field_reader(24, read_vertex_shader_ref);
  install_field_reader(25, read_pixel_shader_ref);
  install_field_reader(28, read_effect_list_ref);
  install_field_reader(29, read_render_target_ref);
  install_field_reader(30, read_placeholder_ref);
  install_field_reader(31, read_music_ref);
}
