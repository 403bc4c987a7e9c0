/*
 * Connects shader programs to the draw pipeline by converting between per-vertex or per-stage data
 * and the lane registers that programs work on. On the vertex side, process binds stream elements
 * to the declared inputs once, then per batch gathers lanes, runs the program and scatters its
 * outputs, with defaults for outputs it does not write. On the pixel side, configure_pixel_program
 * must run first: it fills the draw's PixelContext and creates the StageSampler that the draw
 * state owns, and shade then runs the program with that context. The sampler refers back to its
 * DrawState, so the state must stay in place while it is used.
 */
#include "platform/d3d9/shader/shader_stages.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/lanes.h"
#include "platform/d3d9/shader/level_read.h"

namespace platform::d3d9 {

namespace {

// Lanes 0 .. n - 1 of an input register from its element: float elements read directly,
// other types through fetch_element; vertices past the stream, and lanes past n, (0, 0, 0, 1).
void gather_input(const StreamElement* e, uint32_t first, int n, shader::Lanes4& reg) {
  // Zero means no element is bound, a positive count allows a direct copy of that many floats, and
  // -1 sends the type through fetch_element.
  int components = 0;
  if (e) {
    switch (e->type) {
      case D3DDECLTYPE_FLOAT1: components = 1; break;
      case D3DDECLTYPE_FLOAT2: components = 2; break;
      case D3DDECLTYPE_FLOAT3: components = 3; break;
      case D3DDECLTYPE_FLOAT4: components = 4; break;
      default: components = -1; break;
    }
  }
  for (int l = 0; l < shader::kLanes; ++l) {
    // A short element overwrites just its leading components: FLOAT3 leaves w at 1, FLOAT1 leaves
    // y and z at 0.
    float v[4] = {0, 0, 0, 1};
    uint32_t vertex = first + uint32_t(l);
    if (l < n && components > 0 && vertex < e->vertex_count)
      std::memcpy(v, e->base + size_t(vertex) * e->stride, sizeof(float) * size_t(components));
    else if (l < n && components < 0)
      fetch_element(*e, vertex, v);
    for (int c = 0; c < 4; ++c) reg.c[c][l] = v[c];
  }
}

// Four components of lanes 0 .. n - 1 to each vertex's float[4] at `offset` in the clip
// vertices: two 4 x 4 transposes.
void scatter(const shader::Lanes4& reg, int n, ClipVertex* out, size_t offset) {
  for (int half = 0; half < shader::kLanes; half += 4) {
    // The aligned loads need the lane arrays on 16-byte boundaries; the stores below are
    // unaligned, so the clip vertex fields need no such alignment.
    __m128 a = _mm_load_ps(reg.c[0] + half), b = _mm_load_ps(reg.c[1] + half);
    __m128 c = _mm_load_ps(reg.c[2] + half), d = _mm_load_ps(reg.c[3] + half);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    const __m128 v[4] = {a, b, c, d};
    // Stops at n, so a short last batch does not write past the caller's vertices: with n = 5 the
    // second half stores one vertex.
    for (int l = 0; l < 4 && half + l < n; ++l)
      _mm_storeu_ps(reinterpret_cast<float*>(reinterpret_cast<char*>(&out[half + l]) + offset), v[l]);
  }
}

// An output the program never writes: its default in every vertex.
void scatter_default(float x, float y, float z, float w, int n, ClipVertex* out, size_t offset) {
  const __m128 v = _mm_setr_ps(x, y, z, w);
  for (int l = 0; l < n; ++l) _mm_storeu_ps(reinterpret_cast<float*>(reinterpret_cast<char*>(&out[l]) + offset), v);
}

}  // namespace

void ShaderVertexStage::process(const VertexInput& input, uint32_t first, uint32_t count, ClipVertex* out) const {
  const shader::ProgramInfo& info = program_.info();
  struct Bound {
    int reg;
    const StreamElement* element;
  };
  // Cannot overflow for a vertex program: translation accepts input registers below kVertexInputs
  // and refuses a second declaration of the same one.
  Bound bound[shader::kVertexInputs];
  int inputs = 0;
  for (const shader::InputDeclaration& d : info.inputs) {
    const StreamElement* e = input.find(d.usage, d.usage_index);
    // An element without a base pointer is treated like a missing one, so gather_input fills in
    // the default.
    bound[inputs++] = Bound{d.reg, e && e->base ? e : nullptr};
  }
  shader::VertexLanes io;
  for (uint32_t done = 0; done < count; done += shader::kLanes) {
    // The last batch may be short: with eight lanes, count = 19 runs as 8, 8 and 3. A count of
    // zero runs nothing.
    int n = int(std::min<uint32_t>(shader::kLanes, count - done));
    for (int i = 0; i < inputs; ++i) gather_input(bound[i].element, first + done, n, io.input[bound[i].reg]);
    io.count = n;
    program_.run_vertices(constants_, io);
    ClipVertex* v = out + done;
    scatter(io.position, n, v, offsetof(ClipVertex, pos));
    for (int i = 0; i < 2; ++i) {
      size_t offset = i ? offsetof(ClipVertex, specular) : offsetof(ClipVertex, diffuse);
      if (info.colors_written & (1u << i))
        scatter(io.color[i], n, v, offset);
      else
        scatter_default(1, 1, 1, 1, n, v, offset);
    }
    for (int t = 0; t < kStages; ++t) {
      size_t offset = offsetof(ClipVertex, tex) + sizeof(float[4]) * size_t(t);
      if (info.texcoords_written & (1u << t))
        scatter(io.texcoord[t], n, v, offset);
      else
        scatter_default(0, 0, 0, 1, n, v, offset);
    }
    for (int l = 0; l < n; ++l) v[l].fog = info.writes_fog ? io.fog[l] : 0.0f;
  }
}

namespace {

// Texture reads of a pixel program through the draw's stages; samplers beyond the stages
// the device keeps, or without a texture, read (0, 0, 0, 1). Stages sampled without a level
// of detail have their level set up once per draw.
class StageSampler final : public shader::TextureSampler {
 public:
  explicit StageSampler(const DrawState& state) : state_(state) {
    for (int i = 0; i < kStages; ++i) {
      const StageSetup& st = state.stage[i];
      const SamplerSetup& sm = st.sampler;
      // Stages skipped here leave their one_level_ bit clear, and their levels_ entry must not be
      // read.
      if (!st.has_texture || sm.needs_lod() || st.texture.levels < 1) continue;
      one_level_ |= uint8_t(1u << i);
      // The level is limited to the last one present: max_level 6 on a texture with 4 levels picks
      // level 3.
      levels_[i].level = LevelSampler(st, std::min(sm.max_level, st.texture.levels - 1));
      levels_[i].linear = sm.mag == D3DTEXF_LINEAR || sm.mag >= D3DTEXF_ANISOTROPIC;
      levels_[i].srgb = sm.srgb;
    }
  }
  uint8_t one_level() const { return one_level_; }
  const shader::LevelRead* levels() const { return levels_; }

  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    // The range test comes first because it keeps the shift and the array index below within
    // kStages.
    if (request.sampler < unsigned(kStages) && (one_level_ & (1u << request.sampler)) && !request.lod_bias) {
      const shader::LevelRead& read = levels_[request.sampler];
      v8f res[4];
      sample8(read.level, read.linear, read.srgb, load8(request.coord->c[0]), load8(request.coord->c[1]), res);
      for (int c = 0; c < 4; ++c) store8(out->c[c], res[c]);
      return;
    }
    if (request.sampler >= unsigned(kStages) || !state_.stage[request.sampler].has_texture) {
      for (int l = 0; l < shader::kLanes; ++l) {
        out->c[0][l] = out->c[1][l] = out->c[2][l] = 0.0f;
        out->c[3][l] = 1.0f;
      }
      return;
    }
    const StageSetup& stage = state_.stage[request.sampler];
    if (!request.lod_bias) {
      sample_texture(stage, request.coord->c[0], request.coord->c[1], request.ddx, request.ddy, request.lanes, out->c);
      return;
    }
    // texldb: the bias differs per lane, so each lane samples with its own sampler bias.
    StageSetup biased = stage;
    float lane_out[4][shader::kLanes];
    for (int l = 0; l < shader::kLanes; ++l) {
      biased.sampler.lod_bias = stage.sampler.lod_bias + request.lod_bias[l];
      // A single-lane mask is passed and just that lane is copied out, so the rest of lane_out may
      // hold anything. The derivatives are still those of the whole batch.
      sample_texture(biased, request.coord->c[0], request.coord->c[1], request.ddx, request.ddy, 1u << l, lane_out);
      for (int c = 0; c < 4; ++c) out->c[c][l] = lane_out[c][l];
    }
  }

 private:
  // Held by reference: the sampler reads the stages of this very object, not of a copy made later.
  const DrawState& state_;
  uint8_t one_level_ = 0;
  shader::LevelRead levels_[kStages];
};

}  // namespace

void ShaderPixelStage::shade(const DrawState& state, PixelBatch& batch) const {
  state.pixel_program->run_pixels(state.pixel_context, batch.lanes);
}

// The stage has no data members, so one shared instance serves every draw.
const ShaderPixelStage& ShaderPixelStage::instance() {
  static const ShaderPixelStage stage;
  return stage;
}

// The texture stages must already be in the state, because the sampler's constructor and the loop
// below read them.
void configure_pixel_program(const shader::Program& program, const float (*constants)[4], DrawState& state) {
  const shader::ProgramInfo& info = program.info();
  state.pixel_stage = &ShaderPixelStage::instance();
  state.pixel_program = &program;
  // The constants are copied, so later changes to the device's registers do not reach this draw.
  // The context points into this vector, which must not be resized afterwards.
  state.pixel_constants.assign(&constants[0][0], &constants[0][0] + shader::kPixelConstants * 4);
  shader::PixelContext& context = state.pixel_context;
  context.constants = reinterpret_cast<const float(*)[4]>(state.pixel_constants.data());
  auto sampler = std::make_shared<StageSampler>(state);
  // The raw pointers stay valid after the move below, since moving the shared_ptr hands over
  // ownership without relocating the sampler.
  context.sampler = sampler.get();
  context.one_level = sampler->one_level();
  context.levels = sampler->levels();
  state.pixel_sampler = std::move(sampler);
  // Only mipmapped or min/mag-differing samplers take a level of detail from derivatives.
  context.derivatives = 0;
  for (int i = 0; i < kStages; ++i) {
    const StageSetup& st = state.stage[i];
    if (st.has_texture && st.sampler.needs_lod()) context.derivatives |= uint16_t(1u << i);
    shader::StageParameters& p = context.stage[i];
    std::memcpy(p.bump_matrix, st.bump, sizeof p.bump_matrix);
    p.luminance_scale = st.lum_scale;
    p.luminance_offset = st.lum_offset;
    p.projected = st.projected;
    p.projected_component = st.projected_component;
  }
  state.may_discard = info.uses_texkill;
  state.writes_depth = info.writes_depth;
  // The program takes its texture derivatives across each quad; the interpolator only
  // needs to provide the coordinates it reads.
  state.texcoords_needed = info.texcoords_read;
  for (bool& lod : state.lod_needed) lod = false;
  // Comes last because it is handed the finished context: constants, sampler, levels, derivatives
  // and stage parameters.
  program.prepare_pixels(context);
}

}  // namespace platform::d3d9
