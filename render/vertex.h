// The vertex of every immediate-mode draw (DrawPrimitiveUP with a stride of 60 bytes).
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "math/vector3.h"

struct Vertex {
  Vector3 position;
  Vector3 normal;
  uint32_t diffuse;  // packed 0xAARRGGBB
  float uv0[2];
  float uvw1[3];
  float uvw2[3];

  Vertex() : position(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f), diffuse(0), uv0{}, uvw1{}, uvw2{} {}
};

// Position, normal, diffuse colour and three coordinate sets, the second and third of three.
constexpr DWORD VERTEX_FVF =
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);

static_assert(sizeof(Vertex) == 60, "the immediate-mode stride");
static_assert(VERTEX_FVF == 0x140352, "the immediate-mode vertex format");
