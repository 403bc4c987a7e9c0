// The pipeline stages that run shader programs: a vertex stage on the draw's vertices and a
// pixel stage on the tile workers' batches, fitted to the device's pipeline seam.
#pragma once

#include "platform/d3d9/pipeline.h"
#include "platform/d3d9/shader/shader.h"

namespace platform::d3d9 {

// Runs a vertex program on the draw's vertices: each declared input reads the element with
// the same usage and usage index (an input without one reads (0, 0, 0, 1)); oPos, oD0, oD1,
// oT0-oT7 and oFog become the clip vertex (an unwritten oFog leaves the vertex unfogged).
// Runs on the calling thread at the draw, reading the device's constants there.
class ShaderVertexStage final : public VertexStage {
 public:
  ShaderVertexStage(const shader::Program& program, const float (*constants)[4])
      : program_(program), constants_(constants) {}
  void process(const VertexInput& input, uint32_t first, uint32_t count, ClipVertex* out) const override;

 private:
  const shader::Program& program_;
  const float (*constants_)[4];
};

// Runs the draw's pixel program (DrawState::pixel_program) on a batch with the context that
// configure_pixel_program set up: the constants captured at the draw, the stages' bump and
// projection states, and a sampler over the draw's texture stages.
class ShaderPixelStage final : public PixelStage {
 public:
  void shade(const DrawState& state, PixelBatch& batch) const override;
  static const ShaderPixelStage& instance();
};

// The parts of a draw's state that follow from its pixel program; called once the draw's
// texture stages are captured.
void configure_pixel_program(const shader::Program& program, const float (*constants)[4], DrawState& state);

// Largest token stream CreateVertexShader / CreatePixelShader read: the callers pass no
// length, so the stream is read at most this far (the pack's blobs are at most 16 KiB).
constexpr size_t kMaxShaderTokens = 16384 / sizeof(DWORD);

}  // namespace platform::d3d9
