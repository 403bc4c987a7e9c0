#include "pack/field_readers.h"

#include <cstring>

#include "lightbake/environment.h"
#include "pack/data_pack.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "pack/ref.h"
#include "render/material.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "scene/scene.h"
#include "texgen/texgen.h"
#include "timeline/curve.h"

namespace {

uint32_t take_uint(uint32_t stream, uint32_t bytes) {
  const uint8_t* p = pack_take(stream, bytes);
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

void put_word(void* out, uint32_t value) { std::memcpy(out, &value, 4); }

template <typename T>
void put_ref(void* out, T* address) {
  Ref<T> ref(address);
  std::memcpy(out, &ref, 4);
}

uint32_t read_words(uint32_t stream, void* out, uint32_t words, uint32_t bytes_each) {
  uint8_t* o = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < words; ++i) put_word(o + 4 * i, take_uint(stream, bytes_each));
  return 4 * words;
}

// A 1-based reference into an array of `count` records: 0 is none.
template <typename T>
uint32_t read_one_based(uint32_t stream, void* out, T* array, uint32_t count, const char* kind) {
  uint32_t n = take_uint(stream, 4);
  if (n == 0) {
    put_ref<T>(out, nullptr);
  } else if (n > count) {
    pack_fail(stream, "%s reference %u outside the %u %ss", kind, n, count, kind);
  } else {
    put_ref(out, &array[n - 1]);
  }
  return 4;
}

// A 0-based reference: every value names a record.
uint32_t check_zero_based(uint32_t stream, uint32_t count, const char* kind) {
  uint32_t n = take_uint(stream, 4);
  if (n >= count) pack_fail(stream, "%s reference %u outside the %u %ss", kind, n, count, kind);
  return n;
}

}  // namespace

uint32_t read_u32(uint32_t stream, void* out) { return read_words(stream, out, 1, 4); }
uint32_t read_u16(uint32_t stream, void* out) { return read_words(stream, out, 1, 2); }
uint32_t read_u8(uint32_t stream, void* out) { return read_words(stream, out, 1, 1); }
uint32_t read_u24(uint32_t stream, void* out) { return read_words(stream, out, 1, 3); }
uint32_t read_4x32(uint32_t stream, void* out) { return read_words(stream, out, 4, 4); }
uint32_t read_3x32(uint32_t stream, void* out) { return read_words(stream, out, 3, 4); }
uint32_t read_3x24(uint32_t stream, void* out) { return read_words(stream, out, 3, 3); }
uint32_t read_3x16(uint32_t stream, void* out) { return read_words(stream, out, 3, 2); }

uint32_t read_unorm8(uint32_t stream, void* out) {
  float scale;
  const uint32_t bits = 0x3B808081u;  // the float nearest 1/255
  std::memcpy(&scale, &bits, 4);
  float value = static_cast<float>(take_uint(stream, 1)) * scale;
  std::memcpy(out, &value, 4);
  return 4;
}

uint32_t read_cstring(uint32_t stream, void* out) {
  if (stream >= PACK_STREAM_COUNT) pack_fail(stream, "no such stream");
  const uint8_t* start = g_pack_cursor[stream];
  const void* nul = std::memchr(start, 0, static_cast<size_t>(g_pack_end - start));
  if (!nul) pack_fail(stream, "a string runs to the end of the pack without its NUL");
  uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) + 1;
  pack_take(stream, length);
  put_ref(out, reinterpret_cast<const char*>(start));
  return 4;
}

uint32_t read_layer_ref(uint32_t stream, void* out) {
  uint32_t n = take_uint(stream, 4);
  TexGen* texgen = g_current_texgen;
  if (!texgen) pack_fail(stream, "a layer reference outside a texture generator");
  if (n >= texgen->layer_count || n >= TEXGEN_MAX_LAYERS) {
    pack_fail(stream, "layer reference %u outside the %u layers", n, texgen->layer_count);
  }
  put_ref(out, &texgen->layers[n].bitmap);
  return 4;
}

uint32_t read_zero(uint32_t, void* out) {
  put_word(out, 0);
  return 4;
}

uint32_t read_texgen_bitmap_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  uint32_t n = check_zero_based(stream, p->texgen_count, "texture generator");
  put_ref(out, &p->texgens[n].output);
  return 4;
}

uint32_t read_texgen_detail_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  uint32_t n = check_zero_based(stream, p->texgen_count, "texture generator");
  put_ref(out, p->texgens[n].detail);
  return 4;
}

uint32_t read_scene_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  return read_one_based(stream, out, p->scenes, p->scene_count, "scene");
}

uint32_t read_point_list(uint32_t stream, void* out) {
  uint32_t count = take_uint(stream, 1);
  put_word(out, count);
  read_words(stream, static_cast<uint8_t*>(out) + 4, 3 * count, 4);
  return 4 + 12 * count;
}

uint32_t read_texture_ref(uint32_t stream, void* out) {
  Project* p = g_active_project;
  uint32_t n = take_uint(stream, 4);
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
  uint32_t n = check_zero_based(stream, p->environment_count, "environment");
  put_ref(out, &p->environments[n]);
  return 4;
}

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

uint32_t read_blob(uint32_t stream, void* out, uint32_t capacity) {
  uint32_t length = take_uint(stream, 4);
  if (length > capacity) {
    pack_fail(stream, "a blob of %u bytes exceeds its %u-byte buffer", length, capacity);
  }
  const uint8_t* bytes = pack_take(stream, length);
  if (length) std::memcpy(out, bytes, length);
  return length;
}

uint32_t read_blob(uint32_t stream, void* out) { return read_blob(stream, out, 0xFFFFFFFFu); }

static constexpr uint32_t kCurveHeaderTypes[] = {1, 1, 1, 1, 1};
static constexpr uint32_t kCurveHeaderStreams[] = {222, 219, 220, 221, 223};
static constexpr uint32_t kCurveKeyTypes[] = {4, 1, 4, 4, 4};
static constexpr uint32_t kCurveKeyStreams[] = {225, 224, 226, 227, 228};
const FieldDescriptor CURVE_HEADER_FIELDS = {kCurveHeaderTypes, kCurveHeaderStreams, 5};
const FieldDescriptor CURVE_KEY_FIELDS = {kCurveKeyTypes, kCurveKeyStreams, 5};

void read_curve_header(Curve* out) {
  read_fields(CURVE_HEADER_FIELDS, out);
  if (out->dimension > CURVE_MAX_DIMENSION) {
    pack_fail(222, "a curve of %u channels exceeds its %u", out->dimension, CURVE_MAX_DIMENSION);
  }
  // Every key takes 4 bytes of stream 225, so a larger count cannot be in the pack.
  if (out->key_count > static_cast<size_t>(g_pack_end - g_pack_cursor[225]) / 4) {
    pack_fail(219, "a curve of %u keys is more than the pack holds", out->key_count);
  }
}

void read_curve_keys(Curve* out) {
  for (uint32_t k = 0; k < out->key_count; ++k) {
    read_fields(CURVE_KEY_FIELDS, &out->keys[k]);
    float* values = out->key_value_row(k);
    for (uint32_t c = 0; c < out->dimension; ++c) read_u32(CURVE_VALUE_STREAM, &values[c]);
  }
}

void read_curve(Curve* out) {
  read_curve_header(out);
  out->alloc_keys();
  read_curve_keys(out);
}

uint32_t read_curve(uint32_t, void* out) {
  read_curve(static_cast<Curve*>(out));
  return 0;
}

const FieldReader g_field_readers[FIELD_TYPE_COUNT] = {
    read_u32,               read_u32,              read_u16,
    read_u8,                read_u32,              read_u24,
    read_u16,               read_unorm8,           read_4x32,
    read_3x32,              read_3x24,             read_3x16,
    read_4x32,              read_cstring,          read_layer_ref,
    read_zero,              read_texgen_bitmap_ref, read_scene_ref,
    read_point_list,        read_texgen_detail_ref, read_texture_ref,
    read_material_ref,      read_surface_ref,      read_environment_ref,
    read_vertex_shader_ref, read_pixel_shader_ref, static_cast<FieldReader>(read_blob),
    static_cast<FieldReader>(read_curve), read_effect_list_ref, read_render_target_ref,
    read_placeholder_ref,   read_music_ref,
};

void read_fields(const uint32_t* types, const uint32_t* streams, uint32_t count, void* out) {
  uint8_t* at = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < count; ++i) {
    if (types[i] >= FIELD_TYPE_COUNT) pack_fail(streams[i], "unknown field type %u", types[i]);
    at += g_field_readers[types[i]](streams[i], at);
  }
}
