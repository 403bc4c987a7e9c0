// The uniform Catmull-Rom curve through a point list, from its second point (t = 0) to
// its second-to-last (t = 1); the first and last points only shape the ends.
#pragma once

#include <cstdint>

#include "math/vector3.h"

// Both need count >= 3 (the tube checks its path before it sweeps).
Vector3* spline_point(Vector3* out, const Vector3* points, uint32_t count, float t);
// d/df of the curve within the segment at t, without the chain-rule factor count - 3;
// not normalised.
Vector3* spline_tangent(Vector3* out, const Vector3* points, uint32_t count, float t);
