// The rendering pipeline's data and its two replaceable stages.
//
// A draw runs in three steps:
//  1. On the calling thread, a VertexStage turns the draw's vertices into clip-space
//     vertices (ClipVertex: position plus diffuse, specular, one coordinate set per
//     texture stage, fog). The fixed-function stage is FixedVertexStage; a shader-backed
//     stage implements the same interface, reading its inputs with fetch_element.
//  2. Still on the calling thread, primitives are clipped, projected to fixed-point screen
//     positions, set up (edge functions, attribute planes) and binned into screen tiles.
//  3. At a flush, worker threads each take whole tiles and draw every binned primitive of a
//     tile in submission order. Pixels go through in batches of shader::kLanes lanes laid out
//     as shader::PixelLanes (two 2 x 2 quads); the PixelStage of the draw computes the batch's
//     colour from the interpolated inputs. FixedPixelStage is the texture-stage combiner; a
//     shader-backed stage runs a pixel program on the same batch. Fog, alpha test, depth,
//     stencil, blending and the write follow in the tile worker for both.
// Both stages are chosen per draw (DrawState::vertex_stage and ::pixel_stage), so a shader
// helper adds stages without touching the rasteriser.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9 {

class Surface;
class Texture;
struct DrawState;
struct DrawRecord;
struct Prim;
struct TileRect;

// Draws one triangle of a draw into one tile (pixel_paths.h).
using TrianglePath = void (*)(const DrawRecord& record, const Prim& prim, Surface* color, Surface* depth,
                              const TileRect& tile);

constexpr int kLanes = shader::kLanes;
constexpr int kStages = 8;
constexpr int kTileSize = 64;     // pixels per tile side
constexpr int kSubpixelBits = 8;  // screen positions snap to 1/256 pixel
constexpr int kMaxSamples = 4;

// One processed vertex in clip space.
struct ClipVertex {
  float pos[4];      // x, y, z, w
  float diffuse[4];  // r, g, b, a in 0..1
  float specular[4];
  float tex[kStages][4];  // the coordinates each texture stage reads
  float fog;              // vertex fog factor (1 = no fog)
};

// An element of a vertex stream as a vertex stage sees it.
struct StreamElement {
  const uint8_t* base = nullptr;  // first byte of vertex 0's element
  uint32_t stride = 0;
  uint32_t vertex_count = 0;  // vertices available in the stream
  uint8_t type = D3DDECLTYPE_UNUSED;
  uint8_t usage = 0, usage_index = 0;
};

// Reads one element of one vertex, expanded to four floats as Direct3D 9 does (missing
// components 0, w 1). Vertices beyond the stream read (0, 0, 0, 1).
void fetch_element(const StreamElement& element, uint32_t vertex, float out[4]);

// What a vertex stage needs of the draw: the bound elements and the device state.
struct VertexInput {
  std::vector<StreamElement> elements;
  bool pretransformed = false;  // FVF XYZRHW: positions are screen x, y, z, 1/w
  const StreamElement* find(uint8_t usage, uint8_t index) const {
    for (const StreamElement& e : elements)
      if (e.usage == usage && e.usage_index == index) return &e;
    return nullptr;
  }
};

class VertexStage {
 public:
  virtual ~VertexStage() = default;
  // Processes vertices first .. first + count - 1 of the input into out[0 .. count - 1].
  virtual void process(const VertexInput& input, uint32_t first, uint32_t count, ClipVertex* out) const = 0;
};

// A mip chain as samplers read it.
struct TextureView {
  const uint32_t* level[16] = {};
  uint32_t width[16] = {}, height[16] = {};
  int levels = 0;
  bool alpha_one = false;  // X8R8G8B8
};

struct SamplerSetup {
  uint8_t address_u = D3DTADDRESS_WRAP, address_v = D3DTADDRESS_WRAP;
  uint8_t mag = D3DTEXF_POINT, min = D3DTEXF_POINT, mip = D3DTEXF_NONE;
  int max_level = 0;
  float lod_bias = 0;
  float border[4] = {0, 0, 0, 0};  // r, g, b, a
  bool srgb = false;               // decode texels from sRGB before filtering
  bool needs_lod() const;
};

// One batch of pixels with the per-lane extras a pixel stage may use.
struct PixelBatch {
  shader::PixelLanes lanes;
  // d(u, v)/dx and d(u, v)/dy per stage and lane, in texture-coordinate units, for the
  // stages whose sampler needs a level of detail.
  float ddx[kStages][2][kLanes];
  float ddy[kStages][2][kLanes];
};

class PixelStage {
 public:
  virtual ~PixelStage() = default;
  // Computes lanes.out_color (and lanes.killed) for the live lanes of the batch.
  virtual void shade(const DrawState& state, PixelBatch& batch) const = 0;
};

// Everything the tile workers need of a draw's state, captured at the draw call.
struct StageSetup {
  uint8_t color_op = D3DTOP_DISABLE, alpha_op = D3DTOP_DISABLE;
  uint8_t color_arg[3] = {}, alpha_arg[3] = {};  // arg0, arg1, arg2
  bool result_temp = false;
  bool projected = false;  // divide the coordinates by their last used component
  uint8_t projected_component = 3;
  bool has_texture = false;
  float constant[4] = {1, 1, 1, 1};
  float bump[4] = {0, 0, 0, 0};
  float lum_scale = 0, lum_offset = 0;
  TextureView texture;
  SamplerSetup sampler;
};

// The texture stages of a draw. States are copied at every state change, so assignment
// copies only the stages that hold a setup on either side; the others keep the defaults.
class StageSetups {
 public:
  StageSetups() = default;
  StageSetups(const StageSetups& other) { *this = other; }
  StageSetups& operator=(const StageSetups& other) {
    int n = filled_ > other.filled_ ? filled_ : other.filled_;
    for (int i = 0; i < n; ++i) stages_[i] = other.stages_[i];
    filled_ = other.filled_;
    return *this;
  }
  StageSetup& operator[](size_t i) { return stages_[i]; }
  const StageSetup& operator[](size_t i) const { return stages_[i]; }
  static constexpr size_t size() { return kStages; }
  // Stages from `count` on hold default setups; whoever fills stages says how many.
  int filled() const { return filled_; }
  void set_filled(int count) { filled_ = count; }

 private:
  StageSetup stages_[kStages];
  int filled_ = 0;
};

// The plain values of a draw state: trivially copyable, so a state is copied as one block
// (states are copied at every state change).
struct DrawStateValues {
  // Targets.
  Surface* color = nullptr;
  Surface* depth = nullptr;
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // pixels drawn: viewport/scissor/targets

  const PixelStage* pixel_stage = nullptr;
  // Pixel shader draws: the program (kept alive until the draw is drawn); the constants as
  // of the draw are DrawState::pixel_constants.
  const shader::Program* pixel_program = nullptr;
  // What the program runs with, set up once per draw: those constants, the stages' bump and
  // projection states and a sampler over the stages (DrawState::pixel_sampler).
  shader::PixelContext pixel_context;
  int stage_count = 0;  // fixed function: stages processed (DrawState::stage)
  float texture_factor[4] = {1, 1, 1, 1};
  bool specular_add = false;
  bool one_simple_stage = false;  // the combiner's one-stage fast path applies (see fixed_function.h)
  TrianglePath pixel_path = nullptr;  // specialised for this state (pixel_paths.h); null: the general path
  bool specular_needed = true;  // the pixel stage reads the specular colour
  bool flat = false;
  bool last_pixel = true;
  bool may_discard = false;   // the pixel stage can kill lanes
  bool writes_depth = false;  // the pixel stage replaces depth
  // The batch that records the draw keeps the sampled textures alive, and any copy of
  // texture content made because the texture is also the draw's render target
  // (Renderer::hold, Renderer::new_copy); states themselves are pooled and reassigned.
  bool lod_needed[kStages] = {};  // stages whose sampler needs derivatives
  uint8_t wrap[kStages] = {};     // cylindrical wrapping (D3DWRAP_U/V/W) of each stage's coordinates
  bool srgb_write = false;        // encode the written colour to sRGB
  uint8_t texcoords_needed = 0;   // stages whose coordinates are interpolated
  uint8_t tex_components[kStages] = {4, 4, 4, 4, 4, 4, 4, 4};  // components interpolated per stage

  // Fog.
  bool fog = false;
  uint8_t fog_table = D3DFOG_NONE;  // per-pixel mode, NONE = vertex fog factor
  bool fog_use_w = false;
  float fog_start = 0, fog_end = 1, fog_density = 1;
  float fog_color[3] = {0, 0, 0};

  // Alpha test.
  bool alpha_test = false;
  uint8_t alpha_func = D3DCMP_ALWAYS;
  uint8_t alpha_ref = 0;

  // Depth and stencil.
  bool depth_test = false, depth_write = false;
  uint8_t depth_func = D3DCMP_LESSEQUAL;
  float depth_bias = 0, slope_bias = 0;
  bool stencil = false, two_sided = false;
  uint8_t stencil_func[2] = {D3DCMP_ALWAYS, D3DCMP_ALWAYS};  // [0] clockwise, [1] counter-clockwise
  uint8_t stencil_fail[2] = {1, 1}, stencil_zfail[2] = {1, 1}, stencil_pass[2] = {1, 1};
  uint8_t stencil_ref = 0, stencil_mask = 0xFF, stencil_write_mask = 0xFF;

  // Blending and write.
  bool blend = false, separate_alpha = false;
  uint8_t src_blend = D3DBLEND_ONE, dst_blend = D3DBLEND_ZERO, blend_op = D3DBLENDOP_ADD;
  uint8_t src_blend_alpha = D3DBLEND_ONE, dst_blend_alpha = D3DBLEND_ZERO, blend_op_alpha = D3DBLENDOP_ADD;
  float blend_factor[4] = {1, 1, 1, 1};
  uint8_t write_mask = 0xF;
  bool target_alpha_one = false;  // X8R8G8B8 target
  bool multisample = true;        // MULTISAMPLEANTIALIAS
};
static_assert(std::is_trivially_copyable_v<DrawStateValues>, "copied as one block");

struct DrawState : DrawStateValues {
  // Pixel shader draws: the pixel shader constants as of the draw, kPixelConstants
  // registers of four floats, and the sampler over the stages.
  std::vector<float> pixel_constants;
  std::shared_ptr<const shader::TextureSampler> pixel_sampler;
  StageSetups stage;
};

}  // namespace platform::d3d9
