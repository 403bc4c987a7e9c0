// Per vertex: the vertices it shares a face with and the faces it is a corner of.
#pragma once

#include <cstddef>
#include <cstdint>

struct GeometryVertex;
struct GeometryFace;

constexpr uint32_t ADJACENCY_CAPACITY = 32;
// Fixed-size lists keep the build to one pass without allocation; further entries are dropped.
constexpr uint32_t ADJACENCY_LIMIT = 31;

struct VertexAdjacency {
  // Each neighbour once, in order of discovery.
  VertexAdjacency* neighbours[ADJACENCY_CAPACITY];
  // In face order; a face is not tested for repeats.
  GeometryFace* faces[ADJACENCY_CAPACITY];
  GeometryVertex* vertex;
  uint32_t neighbour_count;
  uint32_t face_count;

  // Appends `other` unless it is listed already or the list is full.
  void add_neighbour(VertexAdjacency* other);
  bool has_neighbour(const GeometryVertex* vertex) const;
};

static_assert(offsetof(VertexAdjacency, vertex) == 512 && offsetof(VertexAdjacency, face_count) == 524 &&
              sizeof(VertexAdjacency) == 528);
