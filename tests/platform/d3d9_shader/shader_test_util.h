// Helpers for the shader tests: assemble text, create a program, run one batch.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/d3d9/shader/shader.h"
#include "tools/shader_asm/assembler.h"

namespace shader_test {

namespace shader = platform::d3d9::shader;
using Vec4 = std::array<float, 4>;

// Turns shader text into a runnable program and offers small tools for filling registers and
// checking results by lane. A failure in either step yields a null program, with the reason in
// error if the caller passed one; assembler messages carry a prefix to tell them apart. The caller
// owns the program. Registers are stored component first, then lane, and the lane helpers convert
// between that layout and a Vec4.
inline std::unique_ptr<shader::Program> build(const std::string& text, shader::Kind kind, std::string* error = nullptr) {
  shader_asm::Result asm_result = shader_asm::assemble(text);
  if (!asm_result.ok) {
    if (error) *error = "assembler: " + asm_result.error;
    return nullptr;
  }
  shader::CreateResult created = shader::create_program(kind, asm_result.tokens.data(), asm_result.tokens.size());
  if (error) *error = created.error;
  return std::move(created.program);
}

inline void set_lane(shader::Lanes4& r, int lane, const Vec4& v) {
  for (int c = 0; c < 4; ++c) r.c[c][lane] = v[c];
}
inline void set_all(shader::Lanes4& r, const Vec4& v) {
  for (int l = 0; l < shader::kLanes; ++l) set_lane(r, l, v);
}
inline Vec4 lane(const shader::Lanes4& r, int l) { return {r.c[0][l], r.c[1][l], r.c[2][l], r.c[3][l]}; }

// Device constant registers, zero unless set.
struct Constants {
  float reg[shader::kVertexConstants][4] = {};
  // The index is not checked, so it must lie below kVertexConstants.
  void set(int i, const Vec4& v) {
    for (int c = 0; c < 4; ++c) reg[i][c] = v[c];
  }
};

// Returns the texture coordinates it is given, with the sampler number in w, so that
// each texture instruction's coordinates can be checked exactly.
class CoordinateSampler : public shader::TextureSampler {
 public:
  // Needs both derivative pointers on each call, as they are read without a test. A recorded bias
  // of -100 means that the request carried none.
  void sample(const shader::SampleRequest& request, shader::Lanes4* out) const override {
    ++calls;
    last_bias = request.lod_bias ? request.lod_bias[0] : -100.0f;
    last_ddx = request.ddx[0][0];
    last_ddy = request.ddy[1][0];
    for (int l = 0; l < shader::kLanes; ++l) {
      out->c[0][l] = request.coord->c[0][l];
      out->c[1][l] = request.coord->c[1][l];
      out->c[2][l] = request.coord->c[2][l];
      out->c[3][l] = float(request.sampler) / 8.0f;
    }
  }
  mutable int calls = 0;
  mutable float last_bias = 0, last_ddx = 0, last_ddy = 0;
};

}  // namespace shader_test

// Variadic because the commas inside a braced Vec4 would otherwise split it into several macro
// arguments. The comparison allows a few units in the last place, and a NaN never matches.
#define EXPECT_VEC4(actual, ...)                                   \
  do {                                                             \
    const shader_test::Vec4 qv_expected = __VA_ARGS__;             \
    const shader_test::Vec4 qv_actual = (actual);                  \
    for (int qv_c = 0; qv_c < 4; ++qv_c)                           \
      EXPECT_FLOAT_EQ(qv_actual[qv_c], qv_expected[qv_c]) << "component " << qv_c; \
  } while (0)
