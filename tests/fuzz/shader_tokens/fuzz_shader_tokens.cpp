// Feeds arbitrary token streams to the translator; accepted programs are also run on a
// batch of vertices or pixels, so the translated form is exercised as well.
#include <cstring>
#include <vector>

#include "platform/d3d9/shader/shader.h"

namespace shader = platform::d3d9::shader;

namespace {

class FixedSampler : public shader::TextureSampler {
 public:
  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    for (int l = 0; l < shader::kLanes; ++l)
      for (int c = 0; c < 4; ++c) out->c[c][l] = request.coord->c[c][l] * 0.5f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the kind; the rest are the tokens, copied into a buffer of
  // exactly their size so that any read past the bound is caught.
  shader::Kind kind = data[0] & 1 ? shader::Kind::Pixel : shader::Kind::Vertex;
  size_t count = (size - 1) / 4;
  std::vector<DWORD> tokens(count);
  if (count) memcpy(tokens.data(), data + 1, count * 4);
  shader::CreateResult result = shader::create_program(kind, tokens.data(), count);
  if (!result.program) return 0;
  static float constants[shader::kVertexConstants][4];
  for (int i = 0; i < shader::kVertexConstants; ++i)
    for (int c = 0; c < 4; ++c) constants[i][c] = float(i) * 0.25f - float(c);
  if (kind == shader::Kind::Vertex) {
    shader::VertexLanes io;
    for (auto& r : io.input)
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < shader::kLanes; ++l) r.c[c][l] = float(l) - float(c) * 1.5f;
    result.program->run_vertices(constants, io);
  } else {
    shader::PixelLanes io;
    for (auto* set : {io.color, io.texcoord})
      for (int i = 0; i < (set == io.color ? 2 : 8); ++i)
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < shader::kLanes; ++l) set[i].c[c][l] = float(l) * 0.125f - float(c) * 0.25f;
    for (int l = 0; l < shader::kLanes; ++l) io.depth[l] = 0.5f;
    FixedSampler sampler;
    shader::PixelContext context;
    context.constants = constants;
    context.sampler = &sampler;
    result.program->run_pixels(context, io);
  }
  return 0;
}
