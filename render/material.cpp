/*
 * Reads a material from the pack into one flat structure, driven by tables that pair field types
 * with stream numbers. Material::load reads the header first because it holds the list lengths,
 * then fills each list entry by entry. Lengths and texture sources are checked along the way, and
 * the code after a check relies on pack_fail not returning.
 */
#include "render/material.h"

#include <cstddef>
#include <cstring>

#include "pack/field_readers.h"
#include "pack/pack_error.h"

// The descriptors give types and streams but no offsets, so the order of members matters; these
// checks stop the build if the layout shifts.
static_assert(offsetof(Material, source_index) == 40);
static_assert(offsetof(Material, own_texture) == 56);
static_assert(offsetof(Material, vertex_auto) == 72);
static_assert(sizeof(ShaderConstantLiteral) == 20);

namespace {

// Types and streams pair up by position, and both must have the 14 entries given to
// MATERIAL_HEADER_FIELDS. The last four fields come from stream 200, the one load() names for a
// bad texture source.
constexpr uint32_t kHeaderTypes[] = {24, 25, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr uint32_t kHeaderStreams[] = {175, 176, 180, 181, 182, 183, 178,
                                              179, 177, 204, 200, 200, 200, 200};

constexpr uint32_t kAutoTypes[] = {1, 1};
constexpr uint32_t kVertexAutoStreams[] = {192, 193};
constexpr uint32_t kPixelAutoStreams[] = {194, 195};
constexpr uint32_t kLiteralTypes[] = {1, 8};
constexpr uint32_t kLiteralStreams[] = {196, 197};
constexpr uint32_t kRenderStateTypes[] = {1, 1};
constexpr uint32_t kRenderStateStreams[] = {184, 185};
constexpr uint32_t kStageTypes[] = {1, 1, 1};
constexpr uint32_t kStageStreams[] = {186, 188, 189};
constexpr uint32_t kSamplerStreams[] = {187, 190, 191};

}  // namespace

const FieldDescriptor MATERIAL_HEADER_FIELDS = {kHeaderTypes, kHeaderStreams, 14};
// Rows must follow the order of MaterialList, which indexes them. The vertex and pixel literal
// rows share their streams, so the order of the reads in load() decides which entries each list
// gets.
const FieldDescriptor MATERIAL_LIST_FIELDS[MATERIAL_LIST_COUNT] = {
    {kAutoTypes, kVertexAutoStreams, 2},        {kAutoTypes, kPixelAutoStreams, 2},
    {kLiteralTypes, kLiteralStreams, 2},        {kLiteralTypes, kLiteralStreams, 2},
    {kRenderStateTypes, kRenderStateStreams, 2}, {kStageTypes, kStageStreams, 3},
    {kStageTypes, kSamplerStreams, 3},
};
// Same order as the rows above: the header stream each count came from, so that an error names the
// right one.
const uint32_t MATERIAL_LIST_COUNT_STREAMS[MATERIAL_LIST_COUNT] = {180, 182, 181, 183, 177, 178, 179};

template <typename Entry>
static void read_list(Entry* list, uint32_t count, MaterialList which) {
  // A count equal to the capacity is accepted. The test comes before the loop so that no entry is
  // written past the array.
  if (count > MATERIAL_LIST_CAPACITY) {
    pack_fail(MATERIAL_LIST_COUNT_STREAMS[which], "a material list of %u entries exceeds its %u",
              count, MATERIAL_LIST_CAPACITY);
  }
  for (uint32_t i = 0; i < count; ++i) read_fields(MATERIAL_LIST_FIELDS[which], &list[i]);
}

void Material::load() {
  // Entries beyond each count stay zero, even when the object is loaded a second time.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  read_fields(MATERIAL_HEADER_FIELDS, this);
  for (uint32_t source : source_index) {
    // Valid sources run from 0 to TEXTURE_SOURCE_COUNT - 1.
    if (source >= TEXTURE_SOURCE_COUNT) {
      pack_fail(200, "texture source %u outside the %u sources", source, TEXTURE_SOURCE_COUNT);
    }
  }
  read_list(vertex_auto, vertex_auto_count, MATERIAL_VERTEX_AUTO);
  read_list(pixel_auto, pixel_auto_count, MATERIAL_PIXEL_AUTO);
  read_list(vertex_literal, vertex_literal_count, MATERIAL_VERTEX_LITERAL);
  read_list(pixel_literal, pixel_literal_count, MATERIAL_PIXEL_LITERAL);
  read_list(render_states, render_state_count, MATERIAL_RENDER_STATES);
  read_list(texture_stage_states, texture_stage_state_count, MATERIAL_TEXTURE_STAGE_STATES);
  read_list(sampler_states, sampler_state_count, MATERIAL_SAMPLER_STATES);
}
