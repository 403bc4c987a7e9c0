/*
 * Describes, for each primitive and modifier kind, the types of its parameters and the streams
 * they come from. Parallel arrays of type codes and stream numbers are joined by fields() into
 * descriptors, which two tables then hold by kind. The order of the entries decides the layout of
 * the parameter block, so each list has to agree with the struct that the kind's operator unpacks.
 */
#include "modeling/mesh_param_types.h"

namespace {

// Stream 12 also supplies the segment counts of the cylinder and the tapered box.
constexpr uint32_t kSegmentsT[] = {3}, kSegmentsS[] = {12};
constexpr uint32_t kCylinderT[] = {3, 4, 4, 4}, kCylinderS[] = {12, 15, 16, 17};
constexpr uint32_t kTorusT[] = {3, 3, 4, 4}, kTorusS[] = {18, 19, 20, 21};
constexpr uint32_t kTaperedT[] = {3, 4, 4}, kTaperedS[] = {12, 13, 14};
// Six fields fill the seven members of TubeParams: the last one, the point list, supplies both
// path_count and path.
constexpr uint32_t kTubeT[] = {2, 2, 3, 4, 4, 18}, kTubeS[] = {22, 23, 24, 25, 26, 27};
constexpr uint32_t kSceneRefT[] = {17}, kSceneRefS[] = {88};

constexpr uint32_t kSmoothT[] = {3}, kSmoothS[] = {30};
constexpr uint32_t kSoftT[] = {9, 4, 9, 9, 9}, kSoftS[] = {31, 32, 33, 34, 35};
constexpr uint32_t kExtrudeT[] = {9, 9, 3, 9, 4, 4, 4, 4}, kExtrudeS[] = {36, 37, 38, 39, 40, 41, 42, 43};
constexpr uint32_t kScatterT[] = {9, 9, 4, 4, 3, 3}, kScatterS[] = {44, 45, 46, 47, 48, 49};
constexpr uint32_t kLatticeT[] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
// The eight corners all come from stream 53, one after another, behind the box's centre, rotation
// and half size.
constexpr uint32_t kLatticeS[] = {50, 51, 52, 53, 53, 53, 53, 53, 53, 53, 53};
constexpr uint32_t kAngleT[] = {4}, kAngleS[] = {54};
// The mode is the fourth field but comes from stream 55.
constexpr uint32_t kBendT[] = {9, 9, 4, 3}, kBendS[] = {56, 57, 58, 55};
constexpr uint32_t kDisplaceT[] = {3, 4, 4, 4, 19}, kDisplaceS[] = {59, 60, 61, 62, 63};

// N is deduced from both arrays, so a type list and a stream list of different lengths do not
// compile. The descriptor keeps pointers to the arrays, which therefore need static storage.
template <uint32_t N>
constexpr FieldDescriptor fields(const uint32_t (&types)[N], const uint32_t (&streams)[N]) {
  return FieldDescriptor{types, streams, N};
}
constexpr FieldDescriptor kNone{nullptr, nullptr, 0};

}  // namespace

const FieldDescriptor g_primitive_param_types[PRIMITIVE_KIND_COUNT] = {
    kNone,                              // 0
    fields(kSegmentsT, kSegmentsS),     // 1 box
    fields(kSegmentsT, kSegmentsS),     // 2 sphere
    fields(kSegmentsT, kSegmentsS),     // 3 grid
    fields(kCylinderT, kCylinderS),     // 4 cylinder
    kNone,                              // 5
    fields(kTorusT, kTorusS),           // 6 torus
    fields(kTaperedT, kTaperedS),       // 7 tapered box
    fields(kTubeT, kTubeS),             // 8 tube
    kNone,                              // 9
    kNone,                              // 10
    fields(kSceneRefT, kSceneRefS),     // 11 scene reference
    kNone,                              // 12
    kNone,                              // 13
};

// Kinds 2, 3, 12 and 15 are empty because their operators ignore the block; 0, 4, 6, 8 and 16 have
// no operator in g_mesh_op_table either.
const FieldDescriptor g_modifier_param_types[MODIFIER_KIND_COUNT] = {
    kNone,                            // 0
    fields(kSmoothT, kSmoothS),       // 1 smooth
    kNone,                            // 2 subdivide
    kNone,                            // 3 subdivide
    kNone,                            // 4
    fields(kSoftT, kSoftS),           // 5 soft transform
    kNone,                            // 6
    fields(kExtrudeT, kExtrudeS),     // 7 extrude in a box
    kNone,                            // 8
    fields(kScatterT, kScatterS),     // 9 scattered extrusion
    fields(kLatticeT, kLatticeS),     // 10 lattice
    fields(kAngleT, kAngleS),         // 11 smoothing groups by angle
    kNone,                            // 12 one smoothing group
    fields(kBendT, kBendS),           // 13 bend
    fields(kDisplaceT, kDisplaceS),   // 14 displacement
    kNone,                            // 15 flip
    kNone,                            // 16
};
