// What the two extrusion modifiers share: the room of the arrays they build into and the
// cap position of a vertex.
#pragma once

#include <cstdint>

#include "math/matrix4.h"
#include "math/vector3.h"

struct Geometry;

struct ExtrusionRoom {
  uint64_t faces;
  uint64_t vertices;
};

// Enough for extruding `selected` faces of `g` with `segments` (at least 1) segments.
ExtrusionRoom extrusion_room(const Geometry& g, uint32_t selected, uint32_t segments);

// v + dir when |dir + c| < 0.001; otherwise ((v - c) * S) * R + dir + c.
Vector3 extrude_cap_position(const Vector3& v, const Vector3& dir, const Vector3& c, const Matrix4& r,
                             const Matrix4& s);

// A segment count of 0 is taken as 1: every extrusion needs one step to join its cap.
inline uint32_t extrusion_segments(uint32_t segments) { return segments == 0 ? 1 : segments; }
