// A vs_1_1 shader lit by the main light, and the constants a material gives it. Shared by
// the renderer's frame tests and its benchmark.
#pragma once

#include "render/material.h"

namespace render_test {

// Diffuse light from the main light's position in object space, an ambient floor, and the
// texture coordinates scaled and offset by the context's vector.
inline const char* const kLitShader = R"(vs_1_1
dcl_position v0
dcl_normal v1
dcl_texcoord0 v3
m4x4 oPos, v0, c0        // code 2: world x view x projection
sub r0, c4, v0           // code 36: the main light in object space
dp3 r1.x, r0, r0
rsq r1.x, r1.x
mul r0, r0, r1.x
dp3 r2.x, v1, r0
max r2.x, r2.x, c8.x     // literal: 0.25 ambient
mul oD0, r2.x, c5        // code 13: the main light's colour
mad oT0.xy, v3, c6.xy, c6.zw  // code 26
)";

// The vertex constants kLitShader reads, as the material's lists.
inline void set_lit_shader_constants(Material& m) {
  m.vertex_auto[0] = {0, 2};
  m.vertex_auto[1] = {4, 36};
  m.vertex_auto[2] = {5, 13};
  m.vertex_auto[3] = {6, 26};
  m.vertex_auto_count = 4;
  m.vertex_literal[0] = {8, {0.25f, 0, 0, 0}};
  m.vertex_literal_count = 1;
}

}  // namespace render_test
