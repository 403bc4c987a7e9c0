// Bounds, centroids and vertex normals.
#include "scene/geometry.h"

// The centroid is the mean of the vertices, not the middle of the box: x values 0, 0 and 3 give 1,
// while the box middle is 1.5.
void Geometry::compute_bounds() {
  if (vertex_count == 0) return;
  bounds_min = bounds_max = centroid = vertices[0].position;
  for (uint32_t i = 1; i < vertex_count; ++i) {
    const Vector3& p = vertices[i].position;
    vec3_add(&centroid, centroid, p);
    bounds_max.max(&bounds_max, p);
    bounds_min.min(&bounds_min, p);
  }
  const float inverse = 1.0f / static_cast<float>(vertex_count);
  centroid = Vector3(centroid.x * inverse, centroid.y * inverse, centroid.z * inverse);
  cull_box.min = bounds_min;
  cull_box.max = bounds_max;
}

void Geometry::compute_submesh_bounds(uint32_t index) {
  Submesh& s = submeshes[index];
  uint32_t n = 0;
  for (uint32_t f = 0; f < face_count; ++f) {
    const GeometryFace& face = faces[f];
    // Selector 0 takes every face, whatever its submesh number.
    if (s.selector != 0 && face.submesh != index) continue;
    // The first selected face's corner 0 seeds the sums and so counts twice.
    if (n == 0) {
      s.centroid = s.bounds_min = s.bounds_max = face.corners[0]->position;
      n = 1;
    }
    // Corners are counted per face, so a vertex shared by several selected faces weighs more. For
    // a single face with corner x values 0, 4 and 8, n is 4 and the centroid x is (0 + 0 + 4 + 8)
    // / 4 = 3.
    n += 3;
    for (const GeometryVertex* corner : face.corners) {
      vec3_add(&s.centroid, s.centroid, corner->position);
      s.bounds_max.max(&s.bounds_max, corner->position);
      s.bounds_min.min(&s.bounds_min, corner->position);
    }
  }
  if (n > 0) {
    const float inverse = 1.0f / static_cast<float>(n);
    s.centroid = Vector3(s.centroid.x * inverse, s.centroid.y * inverse, s.centroid.z * inverse);
  }
}

void Geometry::compute_vertex_normals() {
  for (uint32_t i = 0; i < vertex_count; ++i) {
    const VertexAdjacency& a = adjacency[i];
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (uint32_t k = 0; k < a.face_count; ++k) {
      Vector3 n;
      // Faces add unit normals, so a large face counts no more than a small one; a degenerate face
      // adds almost nothing.
      a.faces[k]->normal(n);
      vec3_add(&sum, sum, n);
    }
    // A vertex without faces gets a zero normal.
    if (a.face_count > 0) sum.normalize();
    vertices[i].normal = sum;
  }
}
