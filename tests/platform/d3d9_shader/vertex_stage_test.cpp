// The shader vertex stage reads every element type and fills every clip-vertex field, for
// batches that end early and streams shorter than the draw.
#include <cstring>
#include <vector>

#include "platform/d3d9/shader/shader_stages.h"
#include "tests/platform/d3d9_shader/shader_test_util.h"

namespace shader_test {
namespace {

namespace d3d9 = platform::d3d9;

// Each input is copied to an output of its own, so a clip-vertex field can be traced back to one
// stream element. Normals and the missing texcoord go out through oT3 and oT4, where nothing
// clamps them as it would a colour.
TEST(ShaderVertexStage, ElementsOfEveryKindReachTheClipVertices) {
  auto program = build(
      "vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\ndcl_texcoord1 v2\ndcl_color v3\ndcl_normal v4\n"
      "dcl_texcoord2 v5\nmov oPos, v0\nmov oT0, v1\nmov oT1, v2\nmov oD0, v3\nmov oT3, v4\nmov oT4, v5\n"
      "mov oFog, v1.y\n",
      shader::Kind::Vertex);
  ASSERT_TRUE(program);
  const uint32_t n = 11;  // a full batch and a partial one
  std::vector<float> f4(n * 4), f1(n), f2(n * 2), f3(n * 3);
  std::vector<uint32_t> colors(n);
  for (uint32_t i = 0; i < n * 4; ++i) f4[i] = float(i) * 0.5f - 3.0f;
  for (uint32_t i = 0; i < n; ++i) f1[i] = float(i) + 0.25f, colors[i] = 0x10203040u * (i + 1);
  for (uint32_t i = 0; i < n * 2; ++i) f2[i] = -float(i);
  for (uint32_t i = 0; i < n * 3; ++i) f3[i] = float(i) * 2.0f;
  d3d9::VertexInput input;
  // Stores a pointer to the data, not a copy, so the vectors above must stay alive and unresized
  // until the last check. The usage and index must agree with a dcl line in the shader for the
  // element to be found.
  auto add = [&](const void* data, uint8_t type, uint8_t usage, uint8_t index, uint32_t stride, uint32_t count) {
    d3d9::StreamElement e;
    e.base = static_cast<const uint8_t*>(data);
    e.stride = stride;
    e.vertex_count = count;
    e.type = type;
    e.usage = usage;
    e.usage_index = index;
    input.elements.push_back(e);
  };
  add(f4.data(), D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16, n);
  add(f1.data(), D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 0, 4, n);
  add(f2.data(), D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, 8, n);
  add(colors.data(), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4, n);
  // The array holds all 11 vertices, but the element admits to 5, so the draw runs past the
  // declared end without touching memory outside the vector.
  add(f3.data(), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12, 5);  // shorter than the draw
  // No element for texcoord 2: it reads (0, 0, 0, 1).
  Constants k;
  d3d9::ShaderVertexStage stage(*program, k.reg);
  // Starting at 1 separates the output index from the vertex index: out[0] must hold vertex 1.
  const uint32_t first = 1, count = n - first;
  std::vector<d3d9::ClipVertex> out(count);
  // Fills the output with a huge float, about 3.4e38, so a field that process leaves unwritten
  // cannot pass for a zero or a one.
  std::memset(out.data(), 0x7F, out.size() * sizeof out[0]);
  stage.process(input, first, count, out.data());
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const d3d9::ClipVertex& v = out[i];
    // Takes fetch_element as the reference, so the check is that the stage agrees exactly with it,
    // including for vertices past the end of the short stream.
    auto expect = [&](const float* got, const d3d9::StreamElement& e, const char* what) {
      float want[4];
      d3d9::fetch_element(e, first + i, want);
      for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], want[c]) << what << " component " << c;
    };
    expect(v.pos, input.elements[0], "position");
    expect(v.tex[0], input.elements[1], "float1");
    expect(v.tex[1], input.elements[2], "float2");
    expect(v.diffuse, input.elements[3], "color");
    expect(v.tex[3], input.elements[4], "float3 past the stream");
    EXPECT_VEC4((Vec4{v.tex[4][0], v.tex[4][1], v.tex[4][2], v.tex[4][3]}), {0, 0, 0, 1});
    // The program never writes oD1 or oT2, so specular and tex[2] must hold the output defaults
    // rather than the fill pattern.
    EXPECT_VEC4((Vec4{v.specular[0], v.specular[1], v.specular[2], v.specular[3]}), {1, 1, 1, 1});
    EXPECT_VEC4((Vec4{v.tex[2][0], v.tex[2][1], v.tex[2][2], v.tex[2][3]}), {0, 0, 0, 1});
    // A FLOAT1 element expands to (x, 0, 0, 1), which makes the y that feeds the fog zero.
    EXPECT_EQ(v.fog, 0.0f);  // v1.y of a FLOAT1 element
  }
}

}  // namespace
}  // namespace shader_test
