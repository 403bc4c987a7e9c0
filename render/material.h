// Everything a draw needs besides its geometry: the shaders and their constants, lists of
// render, texture-stage and sampler states, and per stage the render context's texture
// source it binds. Loaded once and replayed as stored by every draw.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "pack/ref.h"
#include "render/render_context.h"
#include "render/texture_base.h"

struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;

constexpr uint32_t MATERIAL_LIST_CAPACITY = 128;
constexpr uint32_t MATERIAL_STAGE_COUNT = 4;
constexpr uint32_t BUILTIN_MATERIAL_COUNT = 32;

// Flags read by the vertex-stream fill and the light baker.
constexpr uint32_t MATERIAL_FACE_LIGHT = 0x04;
constexpr uint32_t MATERIAL_OWN_NORMALS = 0x10;
constexpr uint32_t MATERIAL_OWN_UV = 0x20;
constexpr uint32_t MATERIAL_GROUP_IN_ALPHA = 0x40;

struct ShaderConstantAuto {
  uint32_t reg;
  uint32_t code;
};
struct ShaderConstantLiteral {
  uint32_t reg;
  float value[4];
};
struct TextureStageStateEntry {
  uint32_t stage;
  uint32_t type;
  uint32_t value;
};
struct SamplerStateEntry {
  uint32_t sampler;
  uint32_t type;
  uint32_t value;
};
struct RenderStateEntry {
  uint32_t state;
  uint32_t value;
};

struct Material {
  Ref<IDirect3DVertexShader9*> vertex_shader;
  Ref<IDirect3DPixelShader9*> pixel_shader;
  uint32_t vertex_auto_count;
  uint32_t vertex_literal_count;
  uint32_t pixel_auto_count;
  uint32_t pixel_literal_count;
  uint32_t texture_stage_state_count;
  uint32_t sampler_state_count;
  uint32_t render_state_count;
  uint32_t flags;
  uint32_t source_index[MATERIAL_STAGE_COUNT];
  // Takes precedence over the stage's source; loading leaves it none.
  TextureBase* own_texture[MATERIAL_STAGE_COUNT];
  ShaderConstantAuto vertex_auto[MATERIAL_LIST_CAPACITY];
  ShaderConstantLiteral vertex_literal[MATERIAL_LIST_CAPACITY];
  ShaderConstantAuto pixel_auto[MATERIAL_LIST_CAPACITY];
  ShaderConstantLiteral pixel_literal[MATERIAL_LIST_CAPACITY];
  TextureStageStateEntry texture_stage_states[MATERIAL_LIST_CAPACITY];
  SamplerStateEntry sampler_states[MATERIAL_LIST_CAPACITY];
  RenderStateEntry render_states[MATERIAL_LIST_CAPACITY];

  Material() { clear(); }
  // All zero: no shaders, no constants or states, every stage on source 0.
  void clear();
  // Reads the header and the lists.
  void load();
  // Puts the material on the device: stage textures, states, then constants or the
  // fixed-function transforms, then the shaders. Restores nothing.
  void apply(RenderContext* ctx);
  // The literal, then the automatic constants of one shader kind.
  void upload_shader_constants(RenderContext* ctx, bool pixel);
};

// Empty materials for surfaces without one of their own.
extern Material g_builtin_materials[BUILTIN_MATERIAL_COUNT];

// The white 128 x 128 texture of stages whose source holds none; made by the first apply.
extern Texture* g_default_texture;
void create_default_texture();

extern const FieldDescriptor MATERIAL_HEADER_FIELDS;

// The seven lists in the order a material reads them.
enum MaterialList : uint32_t {
  MATERIAL_VERTEX_AUTO,
  MATERIAL_PIXEL_AUTO,
  MATERIAL_VERTEX_LITERAL,
  MATERIAL_PIXEL_LITERAL,
  MATERIAL_RENDER_STATES,
  MATERIAL_TEXTURE_STAGE_STATES,
  MATERIAL_SAMPLER_STATES,
  MATERIAL_LIST_COUNT
};
// Each entry's descriptor, and the stream that holds the list's count.
extern const FieldDescriptor MATERIAL_LIST_FIELDS[MATERIAL_LIST_COUNT];
extern const uint32_t MATERIAL_LIST_COUNT_STREAMS[MATERIAL_LIST_COUNT];

// The largest token stream of one shader, in bytes.
constexpr uint32_t SHADER_BLOB_CAPACITY = 16384;
// Vertex and pixel shaders from their token streams; the slot keeps the created shader.
void create_vertex_shader(IDirect3DVertexShader9** slot, const uint32_t* bytecode);
void create_pixel_shader(IDirect3DPixelShader9** slot, const uint32_t* bytecode);
