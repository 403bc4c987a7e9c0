// Shader assembler: Direct3D 9 shader assembly text (vs_1_1, ps_1_1-ps_1_4, ps_2_0) to
// token streams as CreateVertexShader / CreatePixelShader take them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shader_asm {

struct Result {
  bool ok = false;
  std::vector<uint32_t> tokens;  // version token first, end token last
  std::string error;             // "line L, column C: what is wrong"
  int line = 0, column = 0;      // 1-based position of the error
};

Result assemble(std::string_view source);

}  // namespace shader_asm
