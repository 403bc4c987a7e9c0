/*
 * Reads a material from the pack and puts it on the device for drawing. load reads the header
 * first, because it holds the list counts and shaders that the later reads and checks depend on,
 * then fills the lists and checks their values. apply passes the stored values on without checking
 * them again: textures, then states, then constants or transforms, then the shaders. States the
 * material does not list keep the value set before it.
 */
#include "render/material.h"

#include <d3d9.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "services/memory_handler.h"
#include "services/device.h"
#include "pack/field_readers.h"
#include "pack/pack_error.h"
#include "render/device_states.h"
#include "render/load_checks.h"
#include "render/render_tables.h"
#include "render/shader_constants.h"

// The header is read field by field from the first member on.
static_assert(offsetof(Material, flags) == 36 && offsetof(Material, source_index) == 40);
// check_registers tells the two kinds of constant entry apart by size, so their sizes must stay
// different.
static_assert(sizeof(ShaderConstantAuto) == 8 && sizeof(ShaderConstantLiteral) == 20);
static_assert(sizeof(TextureStageStateEntry) == 12 && sizeof(SamplerStateEntry) == 12 &&
              sizeof(RenderStateEntry) == 8);

Material g_builtin_materials[BUILTIN_MATERIAL_COUNT];
Texture* g_default_texture = nullptr;

namespace {

constexpr uint32_t DEFAULT_TEXTURE_SIZE = 128;

constexpr uint32_t kHeaderTypes[] = {24, 25, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Pairs up by index with kHeaderTypes, and both must have the 14 entries MATERIAL_HEADER_FIELDS
// gives as its count. The last four reads, from stream 200, fill source_index.
constexpr uint32_t kHeaderStreams[] = {175, 176, 180, 181, 182, 183, 178, 179, 177, 204, 200, 200, 200, 200};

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
// Indexed by MaterialList, as is the table of count streams below: a new or moved list must change
// the enum and both tables together.
const FieldDescriptor MATERIAL_LIST_FIELDS[MATERIAL_LIST_COUNT] = {
    {kAutoTypes, kVertexAutoStreams, 2},        {kAutoTypes, kPixelAutoStreams, 2},
    {kLiteralTypes, kLiteralStreams, 2},        {kLiteralTypes, kLiteralStreams, 2},
    {kRenderStateTypes, kRenderStateStreams, 2}, {kStageTypes, kStageStreams, 3},
    {kStageTypes, kSamplerStreams, 3},
};
const uint32_t MATERIAL_LIST_COUNT_STREAMS[MATERIAL_LIST_COUNT] = {180, 182, 181, 183, 177, 178, 179};

static uint32_t material_number(const Material* m) {
  const RenderTables t = g_render_tables.get();
  return record_number(m, t.materials, t.material_count);
}

template <typename Entry>
static void read_list(const Material* m, Entry* list, uint32_t count, MaterialList which) {
  // The entries go into arrays of fixed capacity inside the material, so the count is tested
  // before the first one is written.
  if (count > MATERIAL_LIST_CAPACITY) {
    pack_fail(MATERIAL_LIST_COUNT_STREAMS[which], "material %u: a list of %u entries exceeds its %u",
              material_number(m), count, MATERIAL_LIST_CAPACITY);
  }
  for (uint32_t i = 0; i < count; ++i) read_fields(MATERIAL_LIST_FIELDS[which], &list[i]);
}

// Every register a constant list names must lie in the constant file of the shader the
// material uploads it to.
template <typename Entry>
static void check_registers(const Material* m, const Entry* list, uint32_t count, uint32_t file_size,
                            MaterialList which, const char* kind) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t reg = list[i].reg;
    uint32_t span = 1;
    // An automatic constant can fill several registers, depending on its code; a literal fills
    // one.
    if constexpr (sizeof(Entry) == sizeof(ShaderConstantAuto)) span = auto_constant_registers(list[i].code);
    // Subtracting instead of adding keeps a huge register number from wrapping, and the first test
    // keeps the subtraction from going below zero. In a file of 256 registers, a span of 4 fits at
    // 252 but fails at 254, where only 2 are left.
    if (reg >= file_size || span > file_size - reg) {
      pack_fail(MATERIAL_LIST_FIELDS[which].streams[0],
                "material %u: %s constant register %u (%u registers) outside the %u-register constant file",
                material_number(m), kind, reg, span, file_size);
    }
  }
}

// A state or state type is passed to the device as its enumeration.
static void check_state(const Material* m, uint32_t state, MaterialList which, const char* kind) {
  if (state > LARGEST_D3D_ENUM_VALUE) {
    const FieldDescriptor& f = MATERIAL_LIST_FIELDS[which];
    // Names the stream the bad word came from: entries of two fields have the state first, those
    // of three have it second, after the stage or sampler.
    pack_fail(f.streams[f.count == 2 ? 0 : 1], "material %u: %s 0x%X is no Direct3D state", material_number(m), kind,
              state);
  }
}

// Overwrites the whole record with zero bytes and releases nothing it pointed to.
void Material::clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void Material::load() {
  clear();
  read_fields(MATERIAL_HEADER_FIELDS, this);
  for (uint32_t source : source_index) {
    if (source >= TEXTURE_SOURCE_COUNT) {
      pack_fail(200, "material %u: texture source %u outside the %u sources", material_number(this), source,
                TEXTURE_SOURCE_COUNT);
    }
  }
  read_list(this, vertex_auto, vertex_auto_count, MATERIAL_VERTEX_AUTO);
  read_list(this, pixel_auto, pixel_auto_count, MATERIAL_PIXEL_AUTO);
  // Both literal lists read from streams 196 and 197, so the vertex list must stay ahead of the
  // pixel list.
  read_list(this, vertex_literal, vertex_literal_count, MATERIAL_VERTEX_LITERAL);
  read_list(this, pixel_literal, pixel_literal_count, MATERIAL_PIXEL_LITERAL);
  read_list(this, render_states, render_state_count, MATERIAL_RENDER_STATES);
  read_list(this, texture_stage_states, texture_stage_state_count, MATERIAL_TEXTURE_STAGE_STATES);
  read_list(this, sampler_states, sampler_state_count, MATERIAL_SAMPLER_STATES);

  for (uint32_t i = 0; i < render_state_count; ++i) {
    check_state(this, render_states[i].state, MATERIAL_RENDER_STATES, "render state");
  }
  for (uint32_t i = 0; i < texture_stage_state_count; ++i) {
    check_state(this, texture_stage_states[i].type, MATERIAL_TEXTURE_STAGE_STATES, "texture-stage state");
  }
  for (uint32_t i = 0; i < sampler_state_count; ++i) {
    check_state(this, sampler_states[i].type, MATERIAL_SAMPLER_STATES, "sampler state");
  }

  // The register limit depends on the shader, so this has to follow the header read. A missing
  // slot is passed on as a null shader.
  uint32_t vertex_file = vertex_constant_file_size(vertex_shader ? *vertex_shader : nullptr);
  uint32_t pixel_file = pixel_constant_file_size(pixel_shader ? *pixel_shader : nullptr);
  check_registers(this, vertex_auto, vertex_auto_count, vertex_file, MATERIAL_VERTEX_AUTO, "vertex");
  check_registers(this, vertex_literal, vertex_literal_count, vertex_file, MATERIAL_VERTEX_LITERAL, "vertex");
  check_registers(this, pixel_auto, pixel_auto_count, pixel_file, MATERIAL_PIXEL_AUTO, "pixel");
  check_registers(this, pixel_literal, pixel_literal_count, pixel_file, MATERIAL_PIXEL_LITERAL, "pixel");
}

void Material::apply(RenderContext* ctx) {
  if (!g_default_texture) create_default_texture();
  for (uint32_t stage = 0; stage < MATERIAL_STAGE_COUNT; ++stage) {
    // The material's own texture wins, then the one the context supplies for this stage's source,
    // then the default texture.
    TextureBase* t = own_texture[stage];
    if (!t) t = ctx->source_texture(source_index[stage]);
    if (!t) t = g_default_texture;
    t->bind(stage);
  }
  // Entries are sent in list order, so if a state is listed twice the later value holds.
  for (uint32_t i = 0; i < render_state_count; ++i) {
    g_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(render_states[i].state), render_states[i].value);
  }
  for (uint32_t i = 0; i < texture_stage_state_count; ++i) {
    const TextureStageStateEntry& e = texture_stage_states[i];
    g_device->SetTextureStageState(e.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(e.type), e.value);
  }
  for (uint32_t i = 0; i < sampler_state_count; ++i) {
    const SamplerStateEntry& e = sampler_states[i];
    g_device->SetSamplerState(e.sampler, static_cast<D3DSAMPLERSTATETYPE>(e.type), e.value);
  }
  IDirect3DVertexShader9* const* vs = vertex_shader.get();
  IDirect3DPixelShader9* const* ps = pixel_shader.get();
  // A slot without a shader counts as no shader: the fixed-function pipeline then needs the
  // context's matrices as device transforms instead of constants.
  if (vs && *vs) {
    upload_shader_constants(ctx, false);
  } else {
    g_device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&ctx->world));
    g_device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&ctx->view));
    g_device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&ctx->projection));
  }
  if (ps && *ps) upload_shader_constants(ctx, true);
  set_vertex_shader(vs);
  set_pixel_shader(ps);
}

// Runs once, from the first apply that finds no default texture; later calls return at once.
void create_default_texture() {
  if (g_default_texture) return;
  void* block = mem_alloc_aligned(sizeof(Texture), 4);
  if (!block) return;
  // Built in place in a block from mem_alloc_aligned, so it must not be freed with delete.
  g_default_texture = new (block) Texture();
  g_default_texture->create(DEFAULT_TEXTURE_SIZE, DEFAULT_TEXTURE_SIZE, D3DFMT_X8R8G8B8, 0);
  if (uint32_t* pixels = g_default_texture->lock(0)) {
    // 128 x 128 x 4 = 65536 bytes of 0xFF make every pixel white, which leaves the other colour
    // unchanged where a stage multiplies by the texture.
    std::memset(pixels, 0xFF, DEFAULT_TEXTURE_SIZE * DEFAULT_TEXTURE_SIZE * 4);
    g_default_texture->unlock();
  }
}
