// The tube: a closed profile swept along the Catmull-Rom curve of a point list, its two
// ends closed by fans to the path's end points. u runs along the path, v around the profile.
#pragma once

#include <cstdint>

#include "math/vector3.h"

struct Geometry;

constexpr uint32_t TUBE_PROFILE_CAPACITY = 256;

// The callers keep to the limits (op_tube rejects a pack that breaks them): at most 256
// profile points (64 per side of a rectangle), at least 2 round profile points, at least
// 1 ring and at least 3 path points.
void build_round_tube(Geometry* geometry, uint32_t points, uint32_t rings, const Vector3* path,
                      uint32_t path_count, float radius);
void build_box_tube(Geometry* geometry, uint32_t points_per_side, uint32_t rings, const Vector3* path,
                    uint32_t path_count, float half_width, float half_height);
// x[j] is the offset along the moving frame's normal, y[j] along its binormal.
void build_tube(Geometry* geometry, uint32_t points, uint32_t rings, const Vector3* path, uint32_t path_count,
                const float* x, const float* y);
