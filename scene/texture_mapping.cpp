/*
 * Computes texture coordinates for one vertex at a time, without stored state. generate_uv picks
 * the mapping by mode; the planar modes choose an axis first, from the box or from the normal, and
 * the triplanar mode blends three planar results.
 */
#include "scene/texture_mapping.h"

#include <cmath>

uint32_t dominant_axis(const Vector3& v) {
  const float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
  // Both tests are strict, so (2, 1, 2) falls through to Z and (2, 2, 1) goes to Y.
  if (a > b && a > c) return v.x >= 0.0f ? UV_AXIS_POS_X : UV_AXIS_NEG_X;
  if (a <= b && b > c) return v.y >= 0.0f ? UV_AXIS_POS_Y : UV_AXIS_NEG_Y;
  return v.z >= 0.0f ? UV_AXIS_POS_Z : UV_AXIS_NEG_Z;
}

void uv_planar(float& u, float& v, const Vector3& position, const Vector3& min, const Vector3& extent, uint32_t axis) {
  const Vector3 d((position.x - min.x) / extent.x, (position.y - min.y) / extent.y, (position.z - min.z) / extent.z);
  switch (axis) {
    case UV_AXIS_POS_X:
    case UV_AXIS_NEG_X:
      u = d.z;
      v = d.y;
      break;
    case UV_AXIS_POS_Y:
      u = d.x;
      v = d.z;
      break;
    case UV_AXIS_NEG_Y:
      u = d.z;
      v = d.x;
      break;
    default:
      u = d.x;
      v = d.y;
      break;
  }
  // Mirrors the upper half onto the lower: 0.25 and 0.75 both end as 0.5, so opposite sides of the
  // box match.
  if (u > 0.5f) u = 1.0f - u;
  if (v > 0.5f) v = 1.0f - v;
  u *= 2.0f;
  v *= 2.0f;
}

void uv_spherical(const Vector3& position, const Vector3& centre, float& u, float& v) {
  constexpr float kInversePi = 0.31830987f;
  Vector3 d;
  vec3_sub(&d, position, centre);
  d.normalize();
  // asin spans -pi/2 to pi/2, so the result runs from 0 to 1, with 0.5 at the centre. The sign of
  // d.z has no effect: front and back share coordinates.
  u = std::asin(d.x) * kInversePi + 0.5f;
  v = std::asin(d.y) * kInversePi + 0.5f;
}

void uv_box_projection(const Vector3& p, float& u, float& v) {
  const float a = std::fabs(p.x), b = std::fabs(p.y), c = std::fabs(p.z);
  if (a > b && a > c) {
    // The added 1 keeps the divisor above zero and the result within -0.5 to 0.5: (3, 1, -2) gives
    // u = 0.125 and v = -0.25.
    u = p.y / (a + 1.0f) * 0.5f;
    v = p.z / (a + 1.0f) * 0.5f;
  } else if (a <= b && b > c) {
    u = p.x / (b + 1.0f) * 0.5f;
    v = p.z / (b + 1.0f) * 0.5f;
  } else {
    u = p.x / (c + 1.0f) * 0.5f;
    v = p.y / (c + 1.0f) * 0.5f;
  }
}

static void uv_triplanar(float& u, float& v, const Vector3& position, const Vector3& normal, const Vector3& min,
                         const Vector3& extent) {
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  const float s = 1.0f / ((az + ay) + ax);
  // The weights add up to 1: normal (0.6, 0, 0.8) gives about 0.43, 0 and 0.57.
  const float weights[3] = {s * ax, s * ay, s * az};
  u = 0.0f;
  v = 0.0f;
  for (uint32_t k = 0; k < 3; ++k) {
    float uk, vk;
    // k serves as the axis number, +X, +Y, +Z; the normal's sign is ignored.
    uv_planar(uk, vk, position, min, extent, k);
    u += weights[k] * uk;
    v += weights[k] * vk;
  }
}

void generate_uv(float& u, float& v, uint32_t mode, const Vector3& position, const Vector3& normal,
                 const Vector3& min, const Vector3& max, const Vector3& centre) {
  Vector3 extent;
  vec3_sub(&extent, max, min);
  switch (mode) {
    case UV_PLANAR_BOX_AXIS:
      uv_planar(u, v, position, min, extent, dominant_axis(extent));
      break;
    case UV_SPHERICAL:
      uv_spherical(position, centre, u, v);
      break;
    case UV_BOX_PROJECTION_OFFSET: {
      Vector3 offset;
      uv_box_projection(*vec3_sub(&offset, position, centre), u, v);
      break;
    }
    case UV_FROM_NORMAL:
      // A unit normal gives u from 0.5 to 1, the same for both signs of x, and v from 0 to 1.
      u = std::fabs(normal.x) * 0.5f + 0.5f;
      v = normal.y * 0.5f + 0.5f;
      break;
    case UV_BOX_PROJECTION_NORMAL:
      uv_box_projection(normal, u, v);
      break;
    case UV_PLANAR_NORMAL_AXIS:
      uv_planar(u, v, position, min, extent, dominant_axis(normal));
      break;
    case UV_TRIPLANAR:
      uv_triplanar(u, v, position, normal, min, extent);
      break;
    default:
      break;
  }
}
