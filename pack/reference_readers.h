// The readers of the reference fields that name the project's records: each resolves a
// record number against the active project's arrays.
#pragma once

#include <cstdint>

uint32_t read_texgen_bitmap_ref(uint32_t stream, void* out);
uint32_t read_scene_ref(uint32_t stream, void* out);
uint32_t read_texgen_detail_ref(uint32_t stream, void* out);
uint32_t read_texture_ref(uint32_t stream, void* out);
uint32_t read_material_ref(uint32_t stream, void* out);
uint32_t read_surface_ref(uint32_t stream, void* out);
uint32_t read_environment_ref(uint32_t stream, void* out);
uint32_t read_vertex_shader_ref(uint32_t stream, void* out);
uint32_t read_pixel_shader_ref(uint32_t stream, void* out);
uint32_t read_effect_list_ref(uint32_t stream, void* out);
uint32_t read_render_target_ref(uint32_t stream, void* out);
uint32_t read_placeholder_ref(uint32_t stream, void* out);
uint32_t read_music_ref(uint32_t stream, void* out);

// Puts these readers into the field-reader table.
void install_reference_readers();
