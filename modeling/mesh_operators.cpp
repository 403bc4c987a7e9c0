// The operator table and its thin operators, which unpack a parameter block and call the
// generator or modifier.
#include <cstring>

#include "math/matrix4.h"
#include "modeling/mesh_op_table.h"
#include "modeling/mesh_param_types.h"
#include "modeling/mesh_params.h"
#include "modeling/tube.h"
#include "pack/pack_error.h"
#include "scene/geometry.h"

namespace {

// Copies the front of the raw block into a typed local, so an operator never reads the block
// through a cast pointer. The assertion keeps the copy inside the block: a parameter struct that
// outgrows MESH_PARAM_BLOCK_BYTES fails to compile.
template <typename Params>
Params unpack(const void* block) {
  static_assert(sizeof(Params) <= MESH_PARAM_BLOCK_BYTES);
  Params p;
  std::memcpy(&p, block, sizeof p);
  return p;
}

// A plain box is the tapered box with both top scales at 1, so both kinds go through make_box.
void op_box(Geometry* g, const void* block) { g->make_box(unpack<SegmentParams>(block).segments, 1.0f, 1.0f); }

void op_tapered_box(Geometry* g, const void* block) {
  const auto p = unpack<TaperedBoxParams>(block);
  g->make_box(p.segments, p.top_scale_x, p.top_scale_z);
}

void op_sphere(Geometry* g, const void* block) { g->make_sphere(unpack<SegmentParams>(block).segments); }

void op_grid(Geometry* g, const void* block) { g->make_grid(unpack<SegmentParams>(block).segments); }

void op_cylinder(Geometry* g, const void* block) {
  const auto p = unpack<CylinderParams>(block);
  g->make_cylinder(p.segments, p.bottom_radius, p.top_radius, p.height);
}

void op_torus(Geometry* g, const void* block) {
  const auto p = unpack<TorusParams>(block);
  // The call order differs from the block order: make_torus takes the major segment count last,
  // after the two radii. Integers and floats convert silently here, so a mix-up would still
  // compile.
  g->make_torus(p.ring_segments, p.minor_radius, p.major_radius, p.major_segments);
}

void op_tube(Geometry* g, const void* block) {
  const auto p = unpack<TubeParams>(block);
  const bool round = p.profile_shape == 0;
  // Counts the sweep cannot build end the load: the profile arrays hold 256 points, a
  // round profile needs two to span its circle, and the path needs one segment.
  const uint32_t profile_limit = round ? TUBE_PROFILE_CAPACITY : TUBE_PROFILE_CAPACITY / 4;
  // A rectangle counts points per side, so 64 fills the capacity (4 * 64 = 256) and 65 fails. A
  // single round point is refused because build_round_tube divides by n - 1. A count of 0 passes
  // for both shapes, and build_tube then sets two vertices and no faces.
  if (p.profile_count > profile_limit || (round && p.profile_count == 1)) {
    pack_fail(22, "a %s tube profile of %u points (%s)", round ? "round" : "rectangular", p.profile_count,
              round ? "2 to 256 are possible, or 0" : "at most 64 per side");
  }
  // build_tube computes rings - 1 unsigned, which would wrap for 0. One ring passes and yields
  // just the two end fans.
  if (p.ring_count == 0) pack_fail(23, "a tube needs at least one ring");
  if (p.path_count < 3) pack_fail(27, "a tube path of %u points (at least 3 are needed)", p.path_count);
  if (round) {
    build_round_tube(g, p.profile_count, p.ring_count, p.path, p.path_count, p.first_size);
  } else {
    // Here profile_count is per side: 10 sweeps a profile of 40 points. The sizes are half
    // extents, and second_size matters only in this branch.
    build_box_tube(g, p.profile_count, p.ring_count, p.path, p.path_count, p.first_size, p.second_size);
  }
}

void op_smooth(Geometry* g, const void* block) { g->smooth(unpack<SmoothParams>(block).iterations); }

// The block is ignored, as in the other operators whose kinds have an empty descriptor; it may
// still hold an earlier mesh's values.
void op_subdivide(Geometry* g, const void*) { g->subdivide(); }

void op_smoothing_by_angle(Geometry* g, const void* block) {
  g->assign_smoothing_groups(unpack<SmoothingAngleParams>(block).angle);
}

void op_clear_smoothing(Geometry* g, const void*) { g->set_smoothing_group(0); }

void op_soft_transform(Geometry* g, const void* block) {
  const auto p = unpack<SoftTransformParams>(block);
  Matrix4 m;
  // The block stores translation, rotation, scale, but the call takes rotation, scale,
  // translation. All three are Vector3, so the compiler cannot catch a swap.
  m.compose_euler(p.rotation, p.scale, p.translation);
  g->soft_transform(p.centre, p.radius, m);
}

void op_lattice(Geometry* g, const void* block) {
  const auto p = unpack<LatticeParams>(block);
  g->lattice_deform(p.box_centre, p.box_rotation, p.box_half_size, p.corners);
}

void op_bend(Geometry* g, const void* block) {
  const auto p = unpack<BendParams>(block);
  g->bend(p.a, p.b, p.angle, p.mode);
}

void op_displace(Geometry* g, const void* block) {
  const auto p = unpack<DisplaceParams>(block);
  // The closing vector is fixed at ones, since the block has no field for it.
  g->displace_by_image(p.image.get(), p.uv_mode, p.u_scale, p.v_scale, p.amount, Vector3(1.0f, 1.0f, 1.0f));
}

void op_flip(Geometry* g, const void*) { g->flip_faces(); }

void op_extrude_in_box(Geometry* g, const void* block) {
  const auto p = unpack<ExtrudeInBoxParams>(block);
  // The half size moves ahead of the direction and segment count here, unlike in the struct.
  g->extrude_in_box(p.box_centre, p.box_half_size, p.direction, p.segments, p.cap_scale_x, p.cap_scale_y, p.tilt_x,
                    p.tilt_y);
}

void op_extrude_scattered(Geometry* g, const void* block) {
  const auto p = unpack<ExtrudeScatteredParams>(block);
  g->extrude_scattered(p.centre, p.radius, p.reference_point, p.height, p.segments, p.every_nth);
}

}  // namespace

// Entries are positional, so their order must agree with the kind numbers in the descriptor
// tables: the operator in a slot unpacks the struct that the kind's descriptor fills. Modifiers
// follow at MODIFIER_SLOT_BASE, so modifier 13 (bend) is slot 22.
const MeshOpFunc g_mesh_op_table[MESH_OP_SLOT_COUNT] = {
    nullptr,                // 0
    op_box,                 // 1 box
    op_sphere,              // 2 sphere
    op_grid,                // 3 grid
    op_cylinder,            // 4 cylinder
    nullptr,                // 5
    op_torus,               // 6 torus
    op_tapered_box,         // 7 tapered box
    op_tube,                // 8 tube
    nullptr,                // 9: modifier 0
    op_smooth,              // 10: modifier 1
    op_subdivide,           // 11: modifier 2
    op_subdivide,           // 12: modifier 3
    nullptr,                // 13: modifier 4
    op_soft_transform,      // 14: modifier 5
    nullptr,                // 15: modifier 6
    op_extrude_in_box,      // 16: modifier 7
    nullptr,                // 17: modifier 8
    op_extrude_scattered,   // 18: modifier 9
    op_lattice,             // 19: modifier 10
    op_smoothing_by_angle,  // 20: modifier 11
    op_clear_smoothing,     // 21: modifier 12
    op_bend,                // 22: modifier 13
    op_displace,            // 23: modifier 14
    op_flip,                // 24: modifier 15
    nullptr,                // 25: modifier 16
};

// The result is also null for an empty slot within the range, such as kind 0 or 5, so test it
// before calling.
MeshOpFunc primitive_operator(uint32_t kind) {
  return kind < PRIMITIVE_KIND_COUNT ? g_mesh_op_table[kind] : nullptr;
}

// The range check comes before the base is added, so a huge kind cannot wrap round into a valid
// slot.
MeshOpFunc modifier_operator(uint32_t kind) {
  return kind < MODIFIER_KIND_COUNT ? g_mesh_op_table[MODIFIER_SLOT_BASE + kind] : nullptr;
}
