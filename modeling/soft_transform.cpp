// Soft transform: every vertex near a centre moves part of the way toward its image
// under a matrix, all the way at the centre and not at all from the radius on.
#include "scene/distance_falloff.h"
#include "scene/geometry.h"

void Geometry::soft_transform(const Vector3& centre, float radius, const Matrix4& m) {
  for (uint32_t i = 0; i < vertex_count; ++i) {
    Vector3& p = vertices[i].position;
    const float w = distance_falloff(p, centre, radius);
    if (!(w > 0.0001f)) continue;
    Vector3 moved;
    m.transform_point(&moved, p);
    p.lerp_to(moved, w);
  }
}
