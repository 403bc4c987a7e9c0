/*
 * Derives a face's normal and centre from its corners' current positions, and looks up the edge
 * shared with a neighbour. Nothing is cached, so moved vertices count at the next call, while
 * neighbour_index needs the links from build_edge_adjacency.
 */
#include "scene/geometry_face.h"

void GeometryFace::normal(Vector3& out) const {
  Vector3 e1, e2, n;
  vec3_sub(&e1, corners[1]->position, corners[0]->position);
  vec3_sub(&e2, corners[2]->position, corners[0]->position);
  e1.cross(&n, e2);
  // A degenerate face keeps its tiny cross product rather than dividing by almost zero.
  if (n.length() >= 1e-12f) n.normalize();
  out = n;
}

void GeometryFace::centroid(Vector3& out) const {
  const Vector3& a = corners[0]->position;
  const Vector3& b = corners[1]->position;
  const Vector3& c = corners[2]->position;
  constexpr float kThird = 0.33333334f;
  out = Vector3((a.x + b.x + c.x) * kThird, (a.y + b.y + c.y) * kThird, (a.z + b.z + c.z) * kThird);
}

// Passing nullptr finds the first open edge.
int32_t GeometryFace::neighbour_index(const GeometryFace* face) const {
  for (int32_t i = 0; i < 3; ++i) {
    if (neighbours[i] == face) return i;
  }
  return -1;
}
