// The fixed-function vertex and pixel stages, and the texture sampler both pipelines use.
#pragma once

#include <d3d9.h>

#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

// Transform, lighting without lights (ambient and emissive from the material sources),
// vertex fog and texture-coordinate generation and transforms.
class FixedVertexStage final : public VertexStage {
 public:
  struct Setup {
    D3DMATRIX world_view, world_view_projection;
    D3DMATRIX texture[kStages];
    DWORD texcoord_index[kStages] = {};
    DWORD transform_flags[kStages] = {};
    bool lighting = false, color_vertex = true, normalize_normals = false, local_viewer = true;
    DWORD diffuse_source = D3DMCS_COLOR1, ambient_source = D3DMCS_MATERIAL, emissive_source = D3DMCS_MATERIAL;
    float ambient[4] = {0, 0, 0, 0};
    bool vertex_fog = false;  // fog factor from the vertex fog mode; else from specular alpha
    DWORD fog_mode = D3DFOG_NONE;
    bool range_fog = false;
    float fog_start = 0, fog_end = 1, fog_density = 1;
    uint8_t stages_used = 0;  // coordinate sets to produce
  };
  explicit FixedVertexStage(const Setup& setup) : setup_(setup) {}
  void process(const VertexInput& input, uint32_t first, uint32_t count, ClipVertex* out) const override;

 private:
  const Setup& setup_;  // outlives the stage (both live for one draw call)
};

// The texture-stage combiner.
class FixedPixelStage final : public PixelStage {
 public:
  void shade(const DrawState& state, PixelBatch& batch) const override;
  static const FixedPixelStage& instance();
};

// One stage of SELECTARG1, SELECTARG2 or MODULATE over the diffuse colour and the texture,
// arguments without modifiers: the combiner's common case, decided once per draw state.
bool one_simple_stage(const DrawState& state);

// The triangle drawer specialised for the draw's state (after one_simple_stage is set), or
// null when only the general path applies (pixel_paths.h). A state drawn through its stages'
// pixel program is set up for it here (fixed_program.h).
TrianglePath select_pixel_path(DrawState& state);

// Samples one stage's texture for the live lanes: coordinates u, v per lane; derivatives
// (texture-coordinate units per pixel) used when the sampler needs a level of detail.
void sample_texture(const StageSetup& stage, const float* u, const float* v, const float (*ddx)[kLanes],
                    const float (*ddy)[kLanes], uint32_t lanes, float out[4][kLanes]);

}  // namespace platform::d3d9
