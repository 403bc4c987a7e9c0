// Shader assembler: Direct3D 9 shader assembly text (vs_1_1, ps_1_1-ps_1_4, ps_2_0) to
// token streams as CreateVertexShader / CreatePixelShader take them.
//
// The text is the usual assembly syntax, one instruction per line:
//   vs_1_1                          version first (vs_1_1, ps_1_1 ... ps_1_4, ps_2_0)
//   dcl_position v0                 dcl_<usage><index> for vertex inputs; dcl t0.xy, dcl v0,
//   dcl_2d s0                       dcl_2d sN in ps_2_0
//   def c4, 1.0, 0.5, 0, -2         four floats
//   m4x4 oPos, v0, c0               operands: destination first
//   mul_x2_sat r0.rgb, t0_bx2, 1-v0 instruction modifiers _sat _pp _x2 _x4 _x8 _d2 _d4 _d8;
//   +mov r0.a, -t0_bias             source modifiers -, 1-, _bias, _bx2, _x2, _dz, _dw, _abs;
//   mov r0, c[a0.x + 3].wzyx        '+' co-issues; masks and swizzles in xyzw or rgba;
//   texld r0, t0, s0                texldp / texldb set the texld controls; phase in ps_1_4
// Comments run from "//" or ";" to the end of the line. Registers: r, v, c, t, s, a0, oPos,
// oFog, oPts, oD0-1, oT0-7, oC0, oDepth. The assembler checks the syntax only; whether the
// program is valid for its model is decided by the device's translator (create_program),
// which the tests run on every assembled program.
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
