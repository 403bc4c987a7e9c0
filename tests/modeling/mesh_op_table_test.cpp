// The operator table driven as the mesh loader drives it: parameters written to their
// streams by the pack writer, read into a block with the kind's descriptor, and handed
// to the kind's slot. Each result is compared with a direct call of the operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "mesh_fixtures.h"
#include "modeling/mesh_op_table.h"
#include "modeling/mesh_param_types.h"
#include "modeling/tube.h"
#include "pack/data_pack.h"
#include "pack/pack_error.h"
#include "pack/project.h"
#include "pack/ref.h"
#include "texgen/texgen.h"
#include "tools/packwriter/pack_writer.h"

namespace {

using packwriter::points;
using packwriter::real;
using packwriter::reals;
using packwriter::Value;
using packwriter::word;

struct PackRejected : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MeshOpTable : public ::testing::Test {
 protected:
  void SetUp() override {
    set_pack_failure_handler([](const std::string& message) { throw PackRejected(message); });
    project_ = std::make_unique<Project>();
    g_active_project = project_.get();
  }
  void TearDown() override {
    set_pack_failure_handler(nullptr);
    g_active_project = nullptr;
    ref_table_reset();
  }

  // Writes one record of `descriptor` and reads it back into the block, which keeps
  // whatever earlier records left behind the fields.
  void read_block(const FieldDescriptor& descriptor, std::vector<Value> values) {
    packwriter::PackWriter w;
    w.record(descriptor, values);
    bytes_ = w.finish();
    pack_index(reinterpret_cast<const uint32_t*>(bytes_.data()), bytes_.size());
    read_fields(descriptor, block_);
  }
  void primitive(TestGeometry& g, uint32_t kind, std::vector<Value> values) {
    read_block(g_primitive_param_types[kind], std::move(values));
    primitive_operator(kind)(&g, block_);
  }
  void modifier(TestGeometry& g, uint32_t kind, std::vector<Value> values) {
    read_block(g_modifier_param_types[kind], std::move(values));
    modifier_operator(kind)(&g, block_);
  }

  alignas(4) uint8_t block_[MESH_PARAM_BLOCK_BYTES] = {};
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Project> project_;
};

void expect_same(const Geometry& a, const Geometry& b) {
  ASSERT_EQ(a.vertex_count, b.vertex_count);
  ASSERT_EQ(a.face_count, b.face_count);
  for (uint32_t i = 0; i < a.vertex_count; ++i) {
    const Vector3& p = a.vertices[i].position;
    const Vector3& q = b.vertices[i].position;
    ASSERT_TRUE(same_bits(p.x, q.x) && same_bits(p.y, q.y) && same_bits(p.z, q.z)) << "vertex " << i;
  }
  for (uint32_t f = 0; f < a.face_count; ++f) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(a.faces[f].corners[k] - a.vertices, b.faces[f].corners[k] - b.vertices) << "face " << f;
    }
    ASSERT_EQ(a.faces[f].smoothing_group, b.faces[f].smoothing_group) << "face " << f;
  }
}

// A box with its adjacency, as the loader hands it to the first modifier.
void adjacent_box(TestGeometry& g, uint32_t segments) {
  g.make_box(segments, 1, 1);
  g.build_adjacency();
}

TEST(MeshOpTableSlots, OperatorsSitWhereTheKindsNameThem) {
  const uint32_t filled[] = {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 16, 18, 19, 20, 21, 22, 23, 24};
  for (uint32_t slot = 0; slot < MESH_OP_SLOT_COUNT; ++slot) {
    const bool expected = std::find(std::begin(filled), std::end(filled), slot) != std::end(filled);
    EXPECT_EQ(g_mesh_op_table[slot] != nullptr, expected) << "slot " << slot;
  }
  EXPECT_EQ(g_mesh_op_table[11], g_mesh_op_table[12]);  // modifier kinds 2 and 3 both subdivide
  EXPECT_EQ(modifier_operator(2), g_mesh_op_table[11]);
  EXPECT_EQ(primitive_operator(7), g_mesh_op_table[7]);
  // Kinds past their tables have no operator, whatever the table holds there.
  EXPECT_EQ(primitive_operator(PRIMITIVE_KIND_COUNT), nullptr);
  EXPECT_EQ(primitive_operator(0xFF), nullptr);
  EXPECT_EQ(modifier_operator(MODIFIER_KIND_COUNT), nullptr);
  EXPECT_EQ(modifier_operator(0xFF), nullptr);
  for (uint32_t kind : {0u, 5u, 9u, 13u}) EXPECT_EQ(primitive_operator(kind), nullptr) << kind;
  for (uint32_t kind : {0u, 4u, 6u, 8u, 16u}) EXPECT_EQ(modifier_operator(kind), nullptr) << kind;
}

TEST_F(MeshOpTable, PrimitivesReceiveTheirParametersInTheirOrder) {
  {
    TestGeometry op, direct;
    primitive(op, 6, {word(3), word(5), real(0.25f), real(2.0f)});
    direct.make_torus(3, 0.25f, 2.0f, 5);
    expect_same(op, direct);
    EXPECT_EQ(op.vertex_count, 15u);
  }
  {
    TestGeometry op, direct;
    primitive(op, 4, {word(3), real(1.5f), real(0.5f), real(3.0f)});
    direct.make_cylinder(3, 1.5f, 0.5f, 3.0f);
    expect_same(op, direct);
  }
  {
    TestGeometry op, direct;
    primitive(op, 7, {word(3), real(0.5f), real(0.25f)});
    direct.make_box(3, 0.5f, 0.25f);
    expect_same(op, direct);
  }
  {
    // Segments 0 and 1 build the box of 2; the tapered box with scales 1 is the box.
    TestGeometry box0, box1, tapered, direct;
    primitive(box0, 1, {word(0)});
    primitive(box1, 1, {word(1)});
    primitive(tapered, 7, {word(2), real(1.0f), real(1.0f)});
    direct.make_box(2, 1, 1);
    expect_same(box0, direct);
    expect_same(box1, direct);
    expect_same(tapered, direct);
  }
  for (uint32_t kind : {2u, 3u}) {
    TestGeometry op, direct;
    primitive(op, kind, {word(3)});
    kind == 2 ? direct.make_sphere(3) : direct.make_grid(3);
    expect_same(op, direct);
  }
}

TEST_F(MeshOpTable, TubeTakesItsPathFromOneStreamAndItsShapeByte) {
  const std::vector<std::array<float, 3>> path = {{0, 0, -1}, {0, 0, 0}, {0.5f, 0.5f, 1}, {1, 1, 2}, {1, 2, 3}};
  const Vector3 p[] = {{0, 0, -1}, {0, 0, 0}, {0.5f, 0.5f, 1}, {1, 1, 2}, {1, 2, 3}};
  {
    TestGeometry op, direct;
    primitive(op, 8, {word(6), word(4), word(0), real(0.5f), real(9.0f), points(path)});
    EXPECT_EQ(g_pack_cursor[27] - bytes_.data(), static_cast<ptrdiff_t>(bytes_.size()) - 0)
        << "the point list is the pack's last stream";
    build_round_tube(&direct, 6, 4, p, 5, 0.5f);
    expect_same(op, direct);
  }
  for (uint32_t shape : {1u, 7u}) {
    TestGeometry op, direct;
    primitive(op, 8, {word(2), word(3), word(shape), real(0.5f), real(0.25f), points(path)});
    build_box_tube(&direct, 2, 3, p, 5, 0.5f, 0.25f);
    expect_same(op, direct);
  }
}

TEST_F(MeshOpTable, TubeCountsTheSweepCannotBuildRejectThePack) {
  const std::vector<std::array<float, 3>> path = {{0, 0, -1}, {0, 0, 0}, {0, 1, 1}, {0, 1, 2}};
  struct Case {
    uint32_t profile, rings, shape;
    size_t path_points;
    const char* stream;
  };
  const Case cases[] = {
      {257, 2, 0, 4, "stream 22"},  // beyond the 256-point profile arrays
      {65, 2, 1, 4, "stream 22"},   // 4 x 65 rectangle points
      {1, 2, 0, 4, "stream 22"},    // one round point spans no circle
      {8, 0, 0, 4, "stream 23"},    // no ring
      {8, 2, 0, 2, "stream 27"},    // a path without a segment
      {8, 2, 0, 0, "stream 27"},
  };
  for (const Case& c : cases) {
    TestGeometry g;
    const std::vector<std::array<float, 3>> p(path.begin(), path.begin() + c.path_points);
    try {
      primitive(g, 8, {word(c.profile), word(c.rings), word(c.shape), real(0.5f), real(0.5f), points(p)});
      ADD_FAILURE() << "accepted profile " << c.profile << " rings " << c.rings << " path " << c.path_points;
    } catch (const PackRejected& e) {
      EXPECT_NE(std::string(e.what()).find(c.stream), std::string::npos) << e.what();
    }
  }
  // The limits themselves are built: 256 round points, 64 per side, a profile of 0.
  for (const Case& c : {Case{256, 1, 0, 4, ""}, Case{64, 1, 1, 4, ""}, Case{0, 3, 0, 3, ""}}) {
    TestGeometry g;
    const std::vector<std::array<float, 3>> p(path.begin(), path.begin() + c.path_points);
    primitive(g, 8, {word(c.profile), word(c.rings), word(c.shape), real(0.5f), real(0.5f), points(p)});
    const uint32_t n = c.shape ? 4 * c.profile : c.profile;
    EXPECT_EQ(g.vertex_count, c.rings * n + 2);
  }
}

TEST_F(MeshOpTable, ModifiersReceiveTheirParametersInTheirOrder) {
  {
    // Extrusion in a box: direction is stored before the segments and the half size,
    // but the operation takes the half size first.
    TestGeometry op, direct;
    adjacent_box(op, 2);
    adjacent_box(direct, 2);
    modifier(op, 7,
             {reals({0, 1, 0}), reals({0, 0.5f, 0}), word(2), reals({1.01f, 0.01f, 1.01f}), real(0.5f), real(0.75f),
              real(0.1f), real(0.2f)});
    direct.extrude_in_box({0, 1, 0}, {1.01f, 0.01f, 1.01f}, {0, 0.5f, 0}, 2, 0.5f, 0.75f, 0.1f, 0.2f);
    expect_same(op, direct);
    EXPECT_EQ(op.vertex_count, 43u);
  }
  {
    // Scattered: the radius comes after the reference point in the block, before it in
    // the call.
    TestGeometry op, direct;
    op.make_grid(4);
    op.build_adjacency();
    direct.make_grid(4);
    direct.build_adjacency();
    modifier(op, 9, {reals({0.1f, 0, 0}), reals({0, 5, 0}), real(1.5f), real(6.0f), word(2), word(3)});
    direct.extrude_scattered({0.1f, 0, 0}, 1.5f, {0, 5, 0}, 6.0f, 2, 3);
    expect_same(op, direct);
  }
  {
    // Bend: A and B from streams 56 and 57, the angle from 58, the mode from 55.
    TestGeometry op, direct;
    op.make_grid(2);
    direct.make_grid(2);
    modifier(op, 13, {reals({0, 0, -1}), reals({0, 0, 1}), real(1.5707964f), word(2)});
    direct.bend({0, 0, -1}, {0, 0, 1}, 1.5707964f, 2);
    expect_same(op, direct);
    EXPECT_NE(op.position(4).x, 0.0f);  // mode 2 moved the centre vertex along x
  }
  {
    // Soft transform: scale, then the Euler rotation, then the translation.
    TestGeometry op, direct;
    op.make_box(2, 1, 1);
    direct.make_box(2, 1, 1);
    modifier(op, 5, {reals({0, 1, 0}), real(1.5f), reals({0.25f, 0.5f, 0}), reals({0.3f, 0, 0.6f}),
                     reals({2, 1, 0.5f})});
    Matrix4 m;
    m.compose_euler({0.3f, 0, 0.6f}, {2, 1, 0.5f}, {0.25f, 0.5f, 0});
    direct.soft_transform({0, 1, 0}, 1.5f, m);
    expect_same(op, direct);
  }
  {
    TestGeometry op, direct;
    op.make_box(2, 1, 1);
    direct.make_box(2, 1, 1);
    std::vector<Value> values = {reals({0, 0, 0}), reals({0, 0.2f, 0}), reals({1.5f, 1.5f, 1.5f})};
    const Vector3 corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                {0, 1, 0}, {1, 1, 0}, {1.3f, 1.2f, 1.1f}, {0, 1, 1}};
    for (const Vector3& c : corners) values.push_back(reals({c.x, c.y, c.z}));
    modifier(op, 10, values);
    direct.lattice_deform({0, 0, 0}, {0, 0.2f, 0}, {1.5f, 1.5f, 1.5f}, corners);
    expect_same(op, direct);
  }
  {
    TestGeometry op, direct;
    adjacent_box(op, 3);
    adjacent_box(direct, 3);
    modifier(op, 1, {word(2)});
    direct.smooth(2);
    expect_same(op, direct);
    modifier(op, 11, {real(0.5f)});
    direct.assign_smoothing_groups(0.5f);
    expect_same(op, direct);
    modifier(op, 12, {});
    direct.set_smoothing_group(0);
    expect_same(op, direct);
  }
}

TEST_F(MeshOpTable, DisplacementReadsTheDetailImageOfTheNamedTexGen) {
  float pixels[4] = {0.0f, 0.5f, 1.0f, 0.25f};
  Bitmap detail{2, 2, 0, pixels};
  TexGen texgens[2] = {};
  texgens[1].detail = &detail;
  project_->texgens = texgens;
  project_->texgen_count = 2;
  TestGeometry op, direct;
  adjacent_box(op, 2);
  adjacent_box(direct, 2);
  modifier(op, 14, {word(1), real(1.5f), real(2.0f), real(0.3f), word(1)});
  direct.displace_by_image(&detail, 1, 1.5f, 2.0f, 0.3f, {1, 1, 1});
  expect_same(op, direct);
  EXPECT_GT(op.position(0).x, 1.0f);  // texel (0, 1) of 1.0 moved it out along its normal
}

TEST_F(MeshOpTable, KindsWithoutParametersMoveNoStream) {
  for (uint32_t kind : {2u, 3u, 12u, 15u}) {
    packwriter::PackWriter w;
    w.put_u32(30, 7);  // something to read, should a descriptor reach for it
    bytes_ = w.finish();
    pack_index(reinterpret_cast<const uint32_t*>(bytes_.data()), bytes_.size());
    const uint8_t* before[PACK_STREAM_COUNT];
    std::copy(std::begin(g_pack_cursor), std::end(g_pack_cursor), before);
    read_fields(g_modifier_param_types[kind], block_);
    for (uint32_t s = 0; s < PACK_STREAM_COUNT; ++s) ASSERT_EQ(g_pack_cursor[s], before[s]) << kind << " " << s;
  }
  // Subdivide (kinds 2 and 3) and flip run on what they are given.
  TestGeometry twice, direct;
  adjacent_box(twice, 2);
  adjacent_box(direct, 2);
  modifier_operator(2)(&twice, block_);
  modifier_operator(3)(&twice, block_);
  direct.subdivide();
  direct.subdivide();
  expect_same(twice, direct);
  EXPECT_EQ(twice.face_count, 768u);
}

TEST_F(MeshOpTable, SmoothAndSubdividePrimitivesLeaveTheEmptyGeometryEmpty) {
  // Primitive kind 10 reads no parameters: the block still holds the last mesh's bytes.
  std::fill(std::begin(block_), std::end(block_), 0xFF);
  for (uint32_t kind : {10u, 12u}) {
    TestGeometry g;
    primitive_operator(kind)(&g, block_);
    EXPECT_EQ(g.vertex_count, 0u);
    EXPECT_EQ(g.face_count, 0u);
    EXPECT_EQ(g.vertices, nullptr);
  }
}

}  // namespace
