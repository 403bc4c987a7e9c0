/*
 * Checks the arithmetic behind mesh bounds, centroids and normals on small hand-built geometries.
 * Each test builds its vertices and faces, runs one computation and compares the fields it writes.
 * Some results are compared bit for bit because the order of the float operations is part of the
 * contract. Vertex normals need the adjacency built first, and that in turn needs the arena.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "geometry_fixtures.h"

namespace {

// EXPECT_FLOAT_EQ allows four units in the last place, which near zero is practically nothing: a
// stray 1e-14 would fail against 0.
void expect_vec(const Vector3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST(GeometryInit, GivesZeroedArraysAndOneDefaultSubmesh) {
  Geometry g{};
  // The self-reference and the box centre are set beforehand to tell the fields init resets from
  // those it leaves alone.
  g.source = &g;
  g.submeshes[3].box_centre = Vector3(1, 2, 3);
  g.init(5, 2);
  EXPECT_EQ(g.vertex_count, 5u);
  EXPECT_EQ(g.face_count, 2u);
  EXPECT_EQ(g.source, nullptr);
  EXPECT_EQ(g.adjacency, nullptr);
  EXPECT_EQ(g.face_lights, nullptr);
  EXPECT_EQ(g.submesh_count, 1u);
  ASSERT_NE(g.faces, nullptr);
  EXPECT_EQ(g.faces[1].smoothing_group, 0u);
  EXPECT_EQ(g.faces[1].submesh, 0u);
  EXPECT_EQ(g.vertices[4].colour, 0u);
  // The loop runs over the whole array, not just the one submesh in use, so raising submesh_count
  // later finds usable defaults.
  for (const Submesh& s : g.submeshes) {
    EXPECT_EQ(s.uv_mode, 8u);
    EXPECT_EQ(s.uv_scale[0], 1.0f);
    EXPECT_EQ(s.uv_scale[1], 1.0f);
    EXPECT_EQ(s.uv_offset[0], 0.0f);
    EXPECT_EQ(s.selector, 0u);
    EXPECT_EQ(s.material, nullptr);
    EXPECT_EQ(s.face_count, 0u);
  }
  // The assignment box is left as it was.
  expect_vec(g.submeshes[3].box_centre, 1, 2, 3);

  Geometry empty{};
  empty.init(0, 0);
  EXPECT_EQ(empty.vertices, nullptr);
  EXPECT_EQ(empty.faces, nullptr);
}

TEST(GeometryBounds, CountEveryVertexOnce) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
  g.compute_bounds();
  expect_vec(g.bounds_min, 0, 0, 0);
  expect_vec(g.bounds_max, 1, 2, 0);
  // The reciprocal of the count is formed first, then multiplied.
  EXPECT_EQ(g.centroid.x, 1.0f * (1.0f / 3.0f));
  EXPECT_EQ(g.centroid.y, 2.0f * (1.0f / 3.0f));
  expect_vec(g.cull_box.min, 0, 0, 0);
  expect_vec(g.cull_box.max, 1, 2, 0);
}

TEST(GeometryBounds, WithoutVerticesNothingChanges) {
  Geometry g{};
  // The sevens are a marker: with no vertices, the early bounds must survive instead of turning
  // into the start values of a minimum search.
  g.bounds_min = Vector3(7, 7, 7);
  g.compute_bounds();
  expect_vec(g.bounds_min, 7, 7, 7);
  expect_vec(g.cull_box.max, 0, 0, 0);
}

TEST(SubmeshBounds, FirstCornerCountsTwiceInTheCentroid) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}});
  g.compute_submesh_bounds(0);
  // The corner x values 0, 3, 0 plus the first corner again give 3 over 4 points, so 0.75 and not
  // the mean of 1.
  expect_vec(g.submeshes[0].centroid, 0.75f, 0.75f, 0);
  expect_vec(g.submeshes[0].bounds_min, 0, 0, 0);
  expect_vec(g.submeshes[0].bounds_max, 3, 3, 0);
}

// Selector 0 takes every face; any other selector only the submesh's own faces; a
// submesh without selected faces keeps its previous bounds.
TEST(SubmeshBounds, SelectorDecidesWhichFacesCount) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 10, 10}, {11, 10, 10}, {10, 11, 10}},
                 {{0, 1, 2}, {3, 4, 5}});
  g.faces[1].submesh = 1;
  g.submesh_count = 3;
  g.submeshes[1].selector = 1;
  // No face belongs to submesh 2, so its selector leaves nothing to measure and the -5 marker must
  // remain. Submesh 0 keeps selector 0 and spans both triangles, from 0 to 11.
  g.submeshes[2].selector = 1;
  g.submeshes[2].bounds_min = Vector3(-5, -5, -5);
  for (uint32_t i = 0; i < 3; ++i) g.compute_submesh_bounds(i);
  expect_vec(g.submeshes[0].bounds_min, 0, 0, 0);
  expect_vec(g.submeshes[0].bounds_max, 11, 11, 10);
  expect_vec(g.submeshes[1].bounds_min, 10, 10, 10);
  expect_vec(g.submeshes[1].bounds_max, 11, 11, 10);
  expect_vec(g.submeshes[2].bounds_min, -5, -5, -5);
}

TEST(FaceGeometry, NormalIsUnitUnlessDegenerate) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1e-7f, 0, 0}, {0, 1e-7f, 0}}, {{0, 1, 2}, {0, 3, 4}});
  Vector3 n;
  // The edges (2,0,0) and (0,2,0) have the cross product (0,0,4), which is scaled to length 1.
  g.faces[0].normal(n);
  expect_vec(n, 0, 0, 1);
  // The cross product of this face is 1e-14 long: it comes back as it is.
  g.faces[1].normal(n);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_EQ(n.z, 1e-7f * 1e-7f);
}

TEST(FaceGeometry, CentroidMultipliesByTheFloatNearestAThird) {
  Geometry g;
  build_geometry(g, {{1, 0, 0}, {0, 1, 0}, {0, 0, 5.0f}}, {{0, 1, 2}});
  Vector3 c;
  g.faces[0].centroid(c);
  // These bits are the float nearest to one third, slightly above it. Times 5 it rounds to about
  // 1.66666675, while 5 / 3 rounds to about 1.66666663, so replacing the multiplication by a
  // division changes the last bit.
  const float third = std::bit_cast<float>(0x3EAAAAABu);
  EXPECT_EQ(c.x, 1.0f * third);
  EXPECT_EQ(c.z, 5.0f * third);
  // Dividing by 3 gives another value for this sum.
  EXPECT_NE(c.z, 5.0f / 3.0f);
}

TEST(VertexNormals, AverageTheAdjacentFaceNormals) {
  // The adjacency build takes its scratch memory from the arena, so the arena must exist before
  // it.
  ensure_arena();
  Geometry g;
  build_box(g);
  g.build_adjacency();
  g.compute_vertex_normals();
  // The six unit normals at corner 0 sum to (-2, -2, -2), which normalises to -1/sqrt(3) per axis.
  // Other corners can be uneven: corner 1 touches two +X faces but one each of -Z and -Y, so its
  // normal leans towards +X.
  const float s = 1.0f / std::sqrt(3.0f);
  // Corner 0 lies on three sides (-X, -Y, -Z) with two faces each.
  EXPECT_NEAR(g.vertices[0].normal.x, -s, 1e-6f);
  EXPECT_NEAR(g.vertices[0].normal.y, -s, 1e-6f);
  EXPECT_NEAR(g.vertices[0].normal.z, -s, 1e-6f);
  EXPECT_NEAR(g.vertices[0].normal.length(), 1.0f, 1e-6f);

  Geometry lone;
  build_geometry(lone, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
  // Vertex 3 belongs to no face. The preset normal shows that such a vertex is reset to zero
  // rather than skipped, and that the zero sum is not normalised.
  lone.vertices[3].normal = Vector3(1, 1, 1);
  lone.build_adjacency();
  lone.compute_vertex_normals();
  expect_vec(lone.vertices[3].normal, 0, 0, 0);
  expect_vec(lone.vertices[1].normal, 0, 0, 1);
}

}  // namespace
