// A vertex shader lit by one direction and the constants its material gives it. The scene
// tests hand them to the pack writer; the scene benchmark puts them straight into a Material.
#pragma once

#include <array>

#include "render/material.h"

// Lit by one direction: the normal in world space (c4..c7 the world matrix) against the
// light in c8, times the material's colour in c10, plus the ambient in c11.
inline const char* const kShadedVertexShader =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "m4x4 oPos, v0, c0\n"
    "m3x3 r0.xyz, v1, c4\n"
    "dp3 r1.x, r0, r0\n"
    "rsq r1.x, r1.x\n"
    "mul r0.xyz, r0, r1.x\n"
    "dp3 r1.x, r0, c8\n"
    "max r1.x, r1.x, c9.x\n"
    "mov r2, c11\n"  // one constant register per vs_1_1 instruction
    "mad oD0, r1.xxxx, c10, r2\n";

// The world-view-projection matrix (code 2) in c0..c3 and the world matrix (code 12) in c4..c7.
inline constexpr std::array<ShaderConstantAuto, 2> kShadedVertexAutos = {{{0, 2}, {4, 12}}};

// The light, the 0 the light's factor is clamped at, the colour (r, g, b) and the ambient.
inline std::array<ShaderConstantLiteral, 4> shaded_vertex_literals(float r, float g, float b) {
  return {{{8, {0.4242641f, 0.8485281f, -0.3181981f, 0}},
           {9, {0, 0, 0, 0}},
           {10, {r, g, b, 1}},
           {11, {0.12f, 0.12f, 0.16f, 1}}}};
}
