// One vertex of an editable geometry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"

constexpr uint32_t VERTEX_INFLUENCE_CAPACITY = 4;

struct GeometryVertex {
  Vector3 position;
  // The vertex's own normal; the stream fill takes it only for materials that ask for it.
  Vector3 normal;
  // Packed 0xAARRGGBB; the fill takes red, green and blue for materials without face light.
  uint32_t colour;
  // The vertex's own texture coordinates, for materials that ask for them.
  float u, v;
  // Carried from the corners to new midpoints by subdivision; nothing else reads them.
  uint32_t influence_count;
  uint32_t influence_ids[VERTEX_INFLUENCE_CAPACITY];
  float influence_weights[VERTEX_INFLUENCE_CAPACITY];
  // Working field of the index-list build: the vertex's place in the output list being
  // built, -1 while it has none.
  int32_t output_index;
};

static_assert(offsetof(GeometryVertex, colour) == 24 && offsetof(GeometryVertex, influence_count) == 36 &&
              offsetof(GeometryVertex, output_index) == 72 && sizeof(GeometryVertex) == 76);
