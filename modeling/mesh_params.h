// The parameter blocks of the primitive and modifier kinds, as read_fields lays them
// out from the kinds' descriptors (each field right behind the previous one).
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "pack/ref.h"

struct Bitmap;

// Box, sphere and grid.
struct SegmentParams {
  uint32_t segments;
};

struct CylinderParams {
  uint32_t segments;
  float bottom_radius;
  float top_radius;
  float height;
};

struct TorusParams {
  // Points around the small circle of one ring; major_segments counts the rings around the Y axis.
  // With 8 and 12, make_torus builds 96 vertices.
  uint32_t ring_segments;
  uint32_t major_segments;
  float minor_radius;
  float major_radius;
};

struct TaperedBoxParams {
  uint32_t segments;
  float top_scale_x;
  float top_scale_z;
};

// A point list has a count byte, so a path holds at most 255 points.
constexpr uint32_t TUBE_PATH_CAPACITY = 255;

struct TubeParams {
  // Points around the whole circle for a round profile, where the first and last coincide, but
  // points per side for a rectangular one.
  uint32_t profile_count;
  uint32_t ring_count;
  uint32_t profile_shape;  // 0 round, anything else rectangular
  // The radius of a round profile, or half the width of a rectangular one, whose half height is
  // second_size.
  float first_size;
  float second_size;
  uint32_t path_count;
  // Only the first path_count entries belong to the current mesh; the rest are whatever the block
  // held before.
  Vector3 path[TUBE_PATH_CAPACITY];
};

struct SmoothParams {
  uint32_t iterations;
};

struct SoftTransformParams {
  Vector3 centre;
  float radius;
  Vector3 translation;
  Vector3 rotation;
  Vector3 scale;
};

struct ExtrudeInBoxParams {
  Vector3 box_centre;
  Vector3 direction;
  uint32_t segments;
  Vector3 box_half_size;
  float cap_scale_x;
  float cap_scale_y;
  float tilt_x;
  float tilt_y;
};

struct ExtrudeScatteredParams {
  Vector3 centre;
  Vector3 reference_point;
  float radius;
  float height;
  uint32_t segments;
  uint32_t every_nth;
};

struct LatticeParams {
  Vector3 box_centre;
  Vector3 box_rotation;
  Vector3 box_half_size;
  Vector3 corners[8];
};

struct SmoothingAngleParams {
  // In radians, as it goes straight into std::cos. At 0.0001 or less no flooding takes place and
  // each face gets a group of its own.
  float angle;
};

struct BendParams {
  Vector3 a;
  Vector3 b;
  float angle;
  uint32_t mode;
};

struct DisplaceParams {
  uint32_t uv_mode;
  float u_scale;
  float v_scale;
  float amount;
  Ref<Bitmap> image;
};

// These checks pin the structs to the packed field order, so padding or a resized member stops the
// build instead of shifting later values. In CylinderParams three 4-byte members put height at 12.
// Swapping two unchecked members of equal size still passes.
static_assert(offsetof(CylinderParams, height) == 12 && offsetof(TorusParams, major_radius) == 12);
static_assert(offsetof(TaperedBoxParams, top_scale_z) == 8);
static_assert(offsetof(TubeParams, path_count) == 20 && offsetof(TubeParams, path) == 24);
// That makes 24 + 12 * 255 = 3084 bytes, which fits the 4096-byte block.
static_assert(sizeof(TubeParams) == 24 + 12 * TUBE_PATH_CAPACITY);
static_assert(offsetof(SoftTransformParams, translation) == 16 && offsetof(SoftTransformParams, scale) == 40);
static_assert(offsetof(ExtrudeInBoxParams, segments) == 24 && offsetof(ExtrudeInBoxParams, box_half_size) == 28);
static_assert(offsetof(ExtrudeInBoxParams, tilt_y) == 52);
static_assert(offsetof(ExtrudeScatteredParams, radius) == 24 && offsetof(ExtrudeScatteredParams, every_nth) == 36);
static_assert(offsetof(LatticeParams, corners) == 36 && sizeof(LatticeParams) == 132);
static_assert(offsetof(BendParams, angle) == 24 && offsetof(BendParams, mode) == 28);
static_assert(offsetof(DisplaceParams, image) == 16);
