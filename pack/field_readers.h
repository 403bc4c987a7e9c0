// The record reader: field descriptors and the 32 field readers.
#pragma once

#include <cstdint>

struct Curve;

constexpr uint32_t FIELD_TYPE_COUNT = 32;

// The schema of one record kind: field types and stream numbers, in record order.
struct FieldDescriptor {
  const uint32_t* types;
  const uint32_t* streams;
  uint32_t count;
};

// Reads one value from `stream`, writes it at `out` and returns the bytes written.
using FieldReader = uint32_t (*)(uint32_t stream, void* out);
extern const FieldReader g_field_readers[FIELD_TYPE_COUNT];

// Fills a record field by field, each field right behind the previous one.
void read_fields(const uint32_t* types, const uint32_t* streams, uint32_t count, void* out);
inline void read_fields(const FieldDescriptor& descriptor, void* out) {
  read_fields(descriptor.types, descriptor.streams, descriptor.count, out);
}

uint32_t read_u32(uint32_t stream, void* out);
uint32_t read_u16(uint32_t stream, void* out);
uint32_t read_u8(uint32_t stream, void* out);
uint32_t read_u24(uint32_t stream, void* out);
uint32_t read_unorm8(uint32_t stream, void* out);
uint32_t read_4x32(uint32_t stream, void* out);
uint32_t read_3x32(uint32_t stream, void* out);
uint32_t read_3x24(uint32_t stream, void* out);
uint32_t read_3x16(uint32_t stream, void* out);
uint32_t read_cstring(uint32_t stream, void* out);
uint32_t read_layer_ref(uint32_t stream, void* out);
uint32_t read_zero(uint32_t stream, void* out);
uint32_t read_texgen_bitmap_ref(uint32_t stream, void* out);
uint32_t read_scene_ref(uint32_t stream, void* out);
uint32_t read_point_list(uint32_t stream, void* out);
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

// A u32 length L, then L bytes copied to `out`; returns L. The length must not exceed
// `capacity`, the room behind `out`.
uint32_t read_blob(uint32_t stream, void* out, uint32_t capacity);
// The field-type form, for callers that know the room is there.
uint32_t read_blob(uint32_t stream, void* out);

// A whole curve from its eleven shared streams (the stream argument is not used).
uint32_t read_curve(uint32_t stream, void* out);
void read_curve(Curve* out);
// The two halves of read_curve, for a reader that places the keys of several curves
// itself: headers and keys come from separate streams, so reading every header first
// reads the same values.
void read_curve_header(Curve* out);
void read_curve_keys(Curve* out);

// A curve is its header, then per key the key fields and `dimension` words of stream 229.
extern const FieldDescriptor CURVE_HEADER_FIELDS;
extern const FieldDescriptor CURVE_KEY_FIELDS;
constexpr uint32_t CURVE_VALUE_STREAM = 229;
