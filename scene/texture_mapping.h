// Texture coordinates from a position and a normal by mapping mode, relative to a box
// and a centre.
#pragma once

#include <cstdint>

#include "math/vector3.h"

// The modes of generate_uv; the others write nothing.
enum UvMode : uint32_t {
  UV_PLANAR_BOX_AXIS = 0,
  UV_SPHERICAL = 1,
  UV_BOX_PROJECTION_OFFSET = 3,
  UV_FROM_NORMAL = 4,
  UV_BOX_PROJECTION_NORMAL = 5,
  UV_PLANAR_NORMAL_AXIS = 8,
  UV_TRIPLANAR = 9,
};

// Axis numbers: 0 +X, 1 +Y, 2 +Z, 3 -X, 4 -Y, 5 -Z.
enum UvAxis : uint32_t { UV_AXIS_POS_X, UV_AXIS_POS_Y, UV_AXIS_POS_Z, UV_AXIS_NEG_X, UV_AXIS_NEG_Y, UV_AXIS_NEG_Z };

// Where a mode writes nothing, u and v keep their values.
void generate_uv(float& u, float& v, uint32_t mode, const Vector3& position, const Vector3& normal,
                 const Vector3& min, const Vector3& max, const Vector3& centre);

// The axis of the largest magnitude (ties go to Y over X and to Z over both), signed.
uint32_t dominant_axis(const Vector3& v);
// Two components of the position relative to the box, folded about the box's middle:
// 0 on its faces, 1 on its middle plane.
void uv_planar(float& u, float& v, const Vector3& position, const Vector3& min, const Vector3& extent, uint32_t axis);
void uv_spherical(const Vector3& position, const Vector3& centre, float& u, float& v);
// The two minor components over (the major magnitude + 1), halved; no offset.
void uv_box_projection(const Vector3& p, float& u, float& v);
