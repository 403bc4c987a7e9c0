/*
 * Runs the mesh generators (box, sphere, cylinder, grid, torus) and pins down their vertex order,
 * face winding, extents and fill values. A table of cases feeds one parameterised test that checks
 * counts, the first and last vertex and face, bounds and untouched fields. The separate tests
 * below it look at what a table row can't express: single rings and caps, tapering, closedness,
 * orientation and colours. Each geometry is built locally in its test, so the tests share no mesh
 * state and can run in any order. Many indices are written as literals derived from the segment
 * count, so a change in generation order shows up here even if the shape stays the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh_fixtures.h"

namespace {

using Corners = std::array<uint32_t, 3>;

struct GeneratorCase {
  // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  std::string name;
  std::function<void(Geometry&)> build;
  uint32_t vertices, faces;
  Vector3 first_vertex, last_vertex;
  // Vertex indices in winding order, so a rotated or flipped triangle counts as a mismatch. Left
  // empty for a case with no faces, where they are not compared.
  Corners first_face, last_face;
  Vector3 min, max;
};

// Signed volume of a closed mesh: positive when every face normal points outward.
float signed_volume(const Geometry& g) {
  // Summed in double so that rounding over many small terms of mixed sign does not disturb the
  // result.
  double sum = 0;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    const Vector3& a = g.faces[f].corners[0]->position;
    const Vector3& b = g.faces[f].corners[1]->position;
    const Vector3& c = g.faces[f].corners[2]->position;
    Vector3 bc;
    b.cross(&bc, c);
    // a · (b × c) is six times the signed volume of the tetrahedron from the origin to the face.
    // Over a closed mesh the parts outside the shape cancel, so the origin's position does not
    // matter; on an open mesh the sum would depend on it.
    sum += vec3_dot(a, bc);
  }
  return static_cast<float>(sum / 6);
}

// The corner (1, 1) divided by its length, the square root of 2. The cone case multiplies it by
// its base radius of 2.
const float kS = 0.70710677f;  // a box corner pushed onto the unit circle

class PrimitiveGenerators : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(PrimitiveGenerators, CountsOrderBoundsAndUntouchedFields) {
  const GeneratorCase& c = GetParam();
  TestGeometry g;
  c.build(g);
  // The counts are asserted, not merely expected, because the indices below are taken from the
  // case and would run past the arrays of a smaller mesh.
  ASSERT_EQ(g.vertex_count, c.vertices);
  ASSERT_EQ(g.face_count, c.faces);
  expect_near(g.position(0), c.first_vertex.x, c.first_vertex.y, c.first_vertex.z, 1e-6f);
  expect_near(g.position(c.vertices - 1), c.last_vertex.x, c.last_vertex.y, c.last_vertex.z, 1e-6f);
  // A grid of 0 segments has no faces, and c.faces - 1 would wrap around to the largest uint32_t.
  if (c.faces > 0) {
    EXPECT_EQ(g.corners(0), c.first_face);
    EXPECT_EQ(g.corners(c.faces - 1), c.last_face);
  }
  g.compute_bounds();
  expect_near(g.bounds_min, c.min.x, c.min.y, c.min.z, 1e-6f);
  expect_near(g.bounds_max, c.max.x, c.max.y, c.max.z, 1e-6f);
  // Generators write positions and corners only (the torus also colours): no texture
  // coordinates, no normals, every face in group 0 and submesh 0.
  for (uint32_t i = 0; i < g.vertex_count; ++i) {
    EXPECT_EQ(g.vertices[i].u, 0.0f);
    EXPECT_EQ(g.vertices[i].v, 0.0f);
    expect_equal(g.vertices[i].normal, 0, 0, 0);
  }
  for (uint32_t f = 0; f < g.face_count; ++f) {
    EXPECT_EQ(g.faces[f].smoothing_group, 0u);
    EXPECT_EQ(g.faces[f].submesh, 0u);
  }
}

// For n >= 2 a box has n + 1 rings of 4n vertices plus two caps of (n - 1)² interior points, and
// 12n² faces: n = 2 gives 24 + 2 = 26 and 48. Sphere and cylinder expect the same counts and
// corner indices as the box of equal n. A grid has (n + 1)² vertices and 2n² faces. The torus with
// 3 profile points has them at 0, 120 and 240 degrees, so its height ends at 0.25 sin 120° =
// 0.2165 rather than 0.25.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimitiveGenerators,
    ::testing::Values(
        GeneratorCase{"box_0", [](Geometry& g) { g.make_box(0, 1, 1); }, 26, 48, {1, -1, 1}, {0, 1, 0},
                      {1, 8, 0}, {25, 19, 21}, {-1, -1, -1}, {1, 1, 1}},
        GeneratorCase{"box_1", [](Geometry& g) { g.make_box(1, 1, 1); }, 26, 48, {1, -1, 1}, {0, 1, 0},
                      {1, 8, 0}, {25, 19, 21}, {-1, -1, -1}, {1, 1, 1}},
        GeneratorCase{"box_2", [](Geometry& g) { g.make_box(2, 1, 1); }, 26, 48, {1, -1, 1}, {0, 1, 0},
                      {1, 8, 0}, {25, 19, 21}, {-1, -1, -1}, {1, 1, 1}},
        // n = 4: 80 ring vertices, two caps of 9; the last top-cap cell (i = j = 3) is a
        // corner cell: reversed (B, C, A) is (A, C, B), with A = G(3, 3) its last interior
        // point 88 + 8 = 96, C = G(3, 4) = ring 4 vertex 7, B = G(4, 3) = ring vertex 9.
        GeneratorCase{"box_4", [](Geometry& g) { g.make_box(4, 1, 1); }, 98, 192, {1, -1, 1}, {-0.5f, 1, -0.5f},
                      {1, 16, 0}, {97, 71, 73}, {-1, -1, -1}, {1, 1, 1}},
        GeneratorCase{"tapered_box_2", [](Geometry& g) { g.make_box(2, 0.5f, 0.25f); }, 26, 48, {1, -1, 1},
                      {0, 1, 0}, {1, 8, 0}, {25, 19, 21}, {-1, -1, -1}, {1, 1, 1}},
        GeneratorCase{"sphere_2", [](Geometry& g) { g.make_sphere(2); }, 26, 48,
                      {0.57735026f, -0.57735026f, 0.57735026f}, {0, 1, 0}, {1, 8, 0}, {25, 19, 21}, {-1, -1, -1},
                      {1, 1, 1}},
        GeneratorCase{"cylinder_2", [](Geometry& g) { g.make_cylinder(2, 1, 1, 3); }, 26, 48, {kS, 0, kS},
                      {0, 3, 0}, {1, 8, 0}, {25, 19, 21}, {-1, 0, -1}, {1, 3, 1}},
        GeneratorCase{"cone_4", [](Geometry& g) { g.make_cylinder(4, 2, 0, 1); }, 98, 192, {2 * kS, 0, 2 * kS},
                      {0, 1, 0}, {1, 16, 0}, {97, 71, 73}, {-2, 0, -2}, {2, 1, 2}},
        GeneratorCase{"grid_0", [](Geometry& g) { g.make_grid(0); }, 1, 0, {-1, 0, -1}, {-1, 0, -1}, {}, {},
                      {-1, 0, -1}, {-1, 0, -1}},
        GeneratorCase{"grid_2", [](Geometry& g) { g.make_grid(2); }, 9, 8, {-1, 0, -1}, {1, 0, 1}, {0, 1, 3},
                      {7, 5, 8}, {-1, 0, -1}, {1, 0, 1}},
        GeneratorCase{"grid_4", [](Geometry& g) { g.make_grid(4); }, 25, 32, {-1, 0, -1}, {1, 0, 1}, {0, 1, 5},
                      {23, 19, 24}, {-1, 0, -1}, {1, 0, 1}},
        // Vertex 11 is ring 3 (p = 3 pi / 2), profile point 2 (t = 4 pi / 3).
        GeneratorCase{"torus_3_4", [](Geometry& g) { g.make_torus(3, 0.25f, 1, 4); }, 12, 24, {1.25f, 0, 0},
                      {0, -0.21650635f, -0.875f}, {1, 3, 0}, {0, 2, 9}, {-1.25f, -0.21650635f, -1.25f},
                      {1.25f, 0.21650635f, 1.25f}}),
    [](const auto& info) { return info.param.name; });

TEST(BoxGenerator, RingZeroCapCentresAndFirstCapFaceOfTwoSegments) {
  TestGeometry g;
  g.make_box(2, 1, 1);
  const float ring0[8][3] = {{1, -1, 1}, {1, -1, 0}, {1, -1, -1}, {0, -1, -1},
                             {-1, -1, -1}, {-1, -1, 0}, {-1, -1, 1}, {0, -1, 1}};
  for (int j = 0; j < 8; ++j) expect_equal(g.position(j), ring0[j][0], ring0[j][1], ring0[j][2]);
  // Three rings of 8 take vertices 0 to 23, so the single interior points of the bottom and top
  // cap follow at 24 and 25.
  expect_equal(g.position(24), 0, -1, 0);
  expect_equal(g.position(25), 0, 1, 0);
  // The walls use 8 columns x 2 rows x 2 = 32 faces, so face 32 opens the bottom cap. It joins
  // corner vertex 0 to its two neighbours on the ring, 7 and 1.
  EXPECT_EQ(g.corners(32), (Corners{7, 1, 0}));
}

TEST(BoxGenerator, TaperedTopRingAndCapFollowTheScales) {
  TestGeometry g;
  g.make_box(4, 0.5f, 0.25f);
  for (uint32_t j = 0; j < 16; ++j) {
    const Vector3& bottom = g.position(j);
    // With 4 segments a ring has 16 vertices, and ring 4, the top one, starts at 64.
    const Vector3& top = g.position(4 * 16 + j);
    EXPECT_EQ(bottom.y, -1.0f);
    EXPECT_EQ(top.y, 1.0f);
    // Exact comparison works because multiplying by 0.5 or 0.25 only changes the exponent and
    // rounds nothing.
    EXPECT_EQ(top.x, 0.5f * bottom.x);
    EXPECT_EQ(top.z, 0.25f * bottom.z);
  }
  // Every top-cap interior point lies inside the scaled top square, at the top.
  for (uint32_t k = 0; k < 9; ++k) {
    // Skips the 80 ring vertices and the bottom cap's 9 points. The limits below are strict
    // because the cap's border belongs to the ring, not to these points.
    const Vector3& p = g.position(80 + 9 + k);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_LT(std::fabs(p.x), 0.5f);
    EXPECT_LT(std::fabs(p.z), 0.25f);
  }
  // Same through the tapered box with scales 1: the plain box, bit for bit.
  TestGeometry plain, tapered;
  plain.make_box(3, 1, 1);
  tapered.make_box(3, 1.0f, 1.0f);
  for (uint32_t i = 0; i < plain.vertex_count; ++i) {
    EXPECT_TRUE(same_bits(plain.position(i).x, tapered.position(i).x));
    EXPECT_TRUE(same_bits(plain.position(i).z, tapered.position(i).z));
  }
}

TEST(Generators, ClosedShapesShareEveryEdgeBothWaysAndFaceOutward) {
  struct Shape {
    const char* name;
    std::function<void(Geometry&)> build;
  };
  // Odd and even segment counts are both present, since only even ones put a cap vertex on the
  // axis.
  const Shape shapes[] = {
      {"box 2", [](Geometry& g) { g.make_box(2, 1, 1); }},
      {"box 5", [](Geometry& g) { g.make_box(5, 1, 1); }},
      {"tapered box 3", [](Geometry& g) { g.make_box(3, 0.3f, 0.6f); }},
      {"sphere 3", [](Geometry& g) { g.make_sphere(3); }},
      {"sphere 6", [](Geometry& g) { g.make_sphere(6); }},
      {"cylinder 2", [](Geometry& g) { g.make_cylinder(2, 1, 1, 2); }},
      {"cylinder 5", [](Geometry& g) { g.make_cylinder(5, 0.5f, 1.5f, 2); }},
      {"torus 3 x 3", [](Geometry& g) { g.make_torus(3, 0.25f, 1, 3); }},
      {"torus 8 x 12", [](Geometry& g) { g.make_torus(8, 0.3f, 1, 12); }},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    TestGeometry g;
    s.build(g);
    // Edges are matched by vertex identity, so a seam with duplicated vertices would count as open
    // even if the positions coincide.
    EXPECT_TRUE(closed(g));
    // Closedness alone would also accept a mesh turned completely inside out; the sign of the
    // volume tells the two apart.
    EXPECT_GT(signed_volume(g), 0.0f);
  }
}

TEST(Generators, SphereIsUnitAndCylinderStandsOnItsBase) {
  TestGeometry sphere;
  sphere.make_sphere(5);
  for (uint32_t i = 0; i < sphere.vertex_count; ++i) EXPECT_NEAR(sphere.position(i).length(), 1.0f, 1e-6f);

  TestGeometry cylinder;
  cylinder.make_cylinder(4, 1.0f, 0.5f, 2.0f);
  for (uint32_t i = 0; i < cylinder.vertex_count; ++i) {
    const Vector3& p = cylinder.position(i);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.y, 2.0f);
  }
  // Rims: ring 0 at radius 1, ring 4 at radius 0.5; even n puts the cap centres on the axis.
  for (uint32_t j = 0; j < 16; ++j) {
    const Vector3& b = cylinder.position(j);
    const Vector3& t = cylinder.position(64 + j);
    EXPECT_NEAR(std::sqrt(b.x * b.x + b.z * b.z), 1.0f, 1e-6f);
    EXPECT_NEAR(std::sqrt(t.x * t.x + t.z * t.z), 0.5f, 1e-6f);
  }
  // Each cap has 3 x 3 interior points, so the middle one is number 4, counted from 80 for the
  // bottom and from 89 for the top.
  expect_equal(cylinder.position(80 + 4), 0, 0, 0);
  expect_equal(cylinder.position(89 + 4), 0, 2, 0);
}

TEST(Generators, GridIsOpenAtItsBorderAndFacesUp) {
  for (uint32_t n : {1u, 2u, 5u}) {
    TestGeometry g;
    g.make_grid(n);
    const EdgeCheck edges = check_edges(g);
    // Each of the four sides has n border edges used by one face only, while inner edges are run
    // once each way. For n = 2 the 8 faces have 24 directed edges: 8 open and 16 in pairs.
    EXPECT_EQ(edges.open, 4 * n);
    EXPECT_EQ(edges.repeated, 0u);
    for (uint32_t f = 0; f < g.face_count; ++f) {
      Vector3 normal;
      g.faces[f].normal(normal);
      // The full direction is compared, so a single face wound the other way would give (0, -1, 0)
      // and fail.
      expect_near(normal, 0, 1, 0, 1e-6f);
    }
  }
}

TEST(Generators, TorusPositionsAndColours) {
  TestGeometry g;
  g.make_torus(3, 0.25f, 1, 4);
  expect_equal(g.position(0), 1.25f, 0, 0);
  // Profile point 1 lies at 120 degrees: 1 + 0.25 x (-0.5) = 0.875 from the axis and 0.25 x 0.866
  // = 0.2165 up.
  expect_near(g.position(1), 0.875f, 0.2165f, 0);
  // Vertex 3 starts ring 1, a quarter turn on from vertex 0. It needs a tolerance because the
  // cosine of a rounded pi / 2 is not exactly zero.
  expect_near(g.position(3), 0, 0, 1.25f, 1e-6f);
  for (uint32_t i = 0; i < g.vertex_count; ++i) EXPECT_EQ(g.vertices[i].colour, 0xFFFFFFFFu);
  TestGeometry box;
  box.make_box(2, 1, 1);
  // The box stands for the generators that leave colour at zero, in contrast to the torus, which
  // sets all bits.
  for (uint32_t i = 0; i < box.vertex_count; ++i) EXPECT_EQ(box.vertices[i].colour, 0u);
}

}  // namespace
