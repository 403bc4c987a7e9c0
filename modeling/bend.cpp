// Bend: the stretch of the mesh from A to B along their axis is wrapped onto a circular
// arc (modes 0 and 2), or only lowered onto A's level (any other mode); the part beyond B
// follows rigidly and the part below A stays.
#include "modeling/unit_cross.h"
#include "scene/geometry.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

void Geometry::bend(const Vector3& point_a, const Vector3& point_b, float angle, uint32_t mode) {
  Vector3 span;
  vec3_sub(&span, point_b, point_a);
  const float length = span.length();
  const Vector3 axis(span.x / length, span.y / length, span.z / length);

  Vector3 u, w;
  if (vec3_near_equal(Vector3(0.0f, 1.0f, 0.0f), axis, 0.001f)) {
    u = unit_cross(axis, Vector3(-1.0f, 0.0f, 0.0f));
    w = unit_cross(axis, u);
  } else {
    w = unit_cross(axis, Vector3(0.0f, 1.0f, 0.0f));
    u = unit_cross(axis, w);
  }
  // Local coordinates (p . w, p . axis, p . u).
  Matrix4 to_local, to_world;
  to_local.set_basis(u, w, axis);
  to_world = to_local;
  to_world.invert();

  Vector3 a, b;
  to_local.transform_point(&a, point_a);
  to_local.transform_point(&b, point_b);

  if (angle == 0.0f) angle = 0.00001f;
  if (angle > kPi) angle -= kTwoPi;
  const float radius = (length + length) / angle * 0.5f;
  Vector3 centre = a;
  if (mode == 0) {
    centre.z = a.z + radius;
  } else {
    centre.x = a.x - radius;
  }

  // With A equal to B, or an axis along -Y, the frame has no direction: every height is
  // then not a number and no vertex moves.
  for (uint32_t i = 0; i < vertex_count; ++i) {
    Vector3& p = vertices[i].position;
    Vector3 l;
    to_local.transform_point(&l, p);
    const float h = l.y - a.y;
    if (!(h > 0.0f)) continue;
    float k;
    Vector3 q;
    if (h < length) {
      k = h / length;
      q = Vector3(l.x, a.y, l.z);
    } else {
      k = 1.0f;
      q = Vector3(l.x - b.x + a.x, l.y - b.y + a.y, l.z - b.z + a.z);
    }
    Matrix4 turn;
    turn.set_identity();
    if (mode == 0) turn.set_rotation_x(-k * angle);
    if (mode == 2) turn.set_rotation_z(-k * angle);
    Vector3 offset, turned;
    vec3_sub(&offset, q, centre);
    turn.transform_point(&turned, offset);
    Vector3 bent;
    vec3_add(&bent, centre, turned);
    to_world.transform_point(&p, bent);
  }
}
