// One triangle of an editable geometry, linked to its corners and its neighbours.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "scene/geometry_vertex.h"

// The smoothing group of a face that belongs to none.
constexpr uint32_t NO_SMOOTHING_GROUP = 0xFFFFFFFFu;

struct GeometryFace {
  // Edge i runs from corner i to corner (i + 1) mod 3.
  GeometryVertex* corners[3];
  // One per edge, made by subdivision.
  GeometryVertex* midpoints[3];
  // The face across edge i; nullptr for an open edge.
  GeometryFace* neighbours[3];
  // The corners' places in the output vertex list of the face's submesh.
  uint32_t indices[3];
  // Flag of the subdivision.
  uint8_t split;
  uint32_t smoothing_group;
  uint32_t submesh;

  // (corner 1 - corner 0) x (corner 2 - corner 0), normalised unless shorter than 1e-12.
  void normal(Vector3& out) const;
  // The mean of the three corners (sum times the float nearest 1/3).
  void centroid(Vector3& out) const;
  // Which edge `face` lies across: 0 to 2, or -1 when it is not a neighbour.
  int32_t neighbour_index(const GeometryFace* face) const;
};

static_assert(offsetof(GeometryFace, neighbours) == 48 && offsetof(GeometryFace, indices) == 72 &&
              offsetof(GeometryFace, split) == 84 && offsetof(GeometryFace, smoothing_group) == 88 &&
              offsetof(GeometryFace, submesh) == 92 && sizeof(GeometryFace) == 96);
