/*
 * Fills and searches a vertex's neighbour list by linear scan, comparing the vertices behind the
 * records rather than the records' own addresses.
 */
#include "scene/vertex_adjacency.h"

void VertexAdjacency::add_neighbour(VertexAdjacency* other) {
  if (has_neighbour(other->vertex)) return;
  if (neighbour_count < ADJACENCY_LIMIT) neighbours[neighbour_count++] = other;
}

bool VertexAdjacency::has_neighbour(const GeometryVertex* v) const {
  for (uint32_t i = 0; i < neighbour_count; ++i) {
    if (neighbours[i] && neighbours[i]->vertex == v) return true;
  }
  return false;
}
