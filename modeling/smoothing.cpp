#include "modeling/smoothing.h"

#include <cmath>

#include "scene/geometry.h"
#include "scene/scratch.h"

float loop_vertex_weight(uint32_t n) {
  const float count = static_cast<float>(n);
  // The cosine is taken in double and rounded once; the rest is single precision.
  const float c = static_cast<float>(std::cos(static_cast<double>(6.2831855f / count)));
  const float k = 3.0f + 2.0f * c;
  const float a = 0.625f - k * k / 64.0f;
  return count * (1.0f - a) / a;
}

namespace {

// The weights of every neighbour count an adjacency record can hold, made once.
struct LoopWeights {
  float w[ADJACENCY_CAPACITY];
  LoopWeights() {
    for (uint32_t n = 0; n < ADJACENCY_CAPACITY; ++n) w[n] = loop_vertex_weight(n);
  }
};

float cached_loop_weight(uint32_t n) {
  static const LoopWeights weights;
  return n < ADJACENCY_CAPACITY ? weights.w[n] : loop_vertex_weight(n);
}

}  // namespace

void Geometry::smoothed_position(const GeometryVertex& vertex, const VertexAdjacency& adjacency, Vector3& out) const {
  const uint32_t n = adjacency.neighbour_count;
  // A vertex that no face uses has no neighbours and no weight: it keeps its place.
  if (n == 0) {
    out = vertex.position;
    return;
  }
  const float w = cached_loop_weight(n);
  const Vector3& p = vertex.position;
  Vector3 sum(w * p.x, w * p.y, w * p.z);
  for (uint32_t k = 0; k < n; ++k) vec3_add(&sum, sum, adjacency.neighbours[k]->vertex->position);
  const float s = 1.0f / (w + static_cast<float>(n));
  out = Vector3(sum.x * s, sum.y * s, sum.z * s);
}

void Geometry::smooth(uint32_t iterations) {
  if (iterations == 0 || vertex_count == 0) return;
  Scratch scratch;
  Vector3* next = scratch.take<Vector3>(vertex_count);
  for (uint32_t it = 0; it < iterations; ++it) {
    // Every new position is made from the old ones before any is written back.
    for (uint32_t i = 0; i < vertex_count; ++i) smoothed_position(vertices[i], adjacency[i], next[i]);
    for (uint32_t i = 0; i < vertex_count; ++i) vertices[i].position = next[i];
  }
}
