// Lattice: points inside a box are moved by the trilinear blend of the box's eight
// corners, given in the box's own unit-cube coordinates.
#include "scene/geometry.h"

void Geometry::lattice_deform(const Vector3& centre, const Vector3& rotation, const Vector3& half,
                              const Vector3* c) {
  // The unit cube scaled to the box, turned about its minimum corner and moved there.
  Matrix4 to_world;
  to_world.compose_euler(rotation, Vector3(2.0f * half.x, 2.0f * half.y, 2.0f * half.z),
                         Vector3(centre.x - half.x, centre.y - half.y, centre.z - half.z));
  Matrix4 to_box = to_world;
  to_box.invert();

  for (uint32_t i = 0; i < vertex_count; ++i) {
    Vector3& p = vertices[i].position;
    Vector3 l;
    to_box.transform_point(&l, p);
    // Points on the box's faces are inside; a box without volume (no inverse) gives
    // coordinates that are not numbers, which count as outside.
    const bool inside = l.x >= 0.0f && l.x <= 1.0f && l.y >= 0.0f && l.y <= 1.0f && l.z >= 0.0f && l.z <= 1.0f;
    if (!inside) continue;
    Vector3 e0, e1, e2, e3, f0, f1, g;
    vec3_lerp(&e0, c[1], c[0], l.x);
    vec3_lerp(&e1, c[2], c[3], l.x);
    vec3_lerp(&e2, c[5], c[4], l.x);
    vec3_lerp(&e3, c[6], c[7], l.x);
    vec3_lerp(&f0, e1, e0, l.z);
    vec3_lerp(&f1, e3, e2, l.z);
    vec3_lerp(&g, f1, f0, l.y);
    to_world.transform_point(&p, g);
  }
}
