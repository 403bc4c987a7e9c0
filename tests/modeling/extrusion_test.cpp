#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "mesh_fixtures.h"

namespace {

using Corners = std::array<uint32_t, 3>;

void adjacent_box(TestGeometry& g, uint32_t segments) {
  g.make_box(segments, 1, 1);
  g.build_adjacency();
}

void extrude_top_cap(TestGeometry& g, uint32_t segments, float sx = 1, float sy = 1, float tx = 0, float ty = 0) {
  g.extrude_in_box({0, 1, 0}, {1.01f, 0.01f, 1.01f}, {0, 0.5f, 0}, segments, sx, sy, tx, ty);
}

std::set<uint32_t> used_vertices(const TestGeometry& g) {
  std::set<uint32_t> used;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    for (uint32_t c : g.corners(f)) used.insert(c);
  }
  return used;
}

TEST(ExtrudeInBox, TopCapOfTheTwoSegmentBox) {
  TestGeometry g;
  adjacent_box(g, 2);
  std::vector<Corners> before;
  for (uint32_t f = 0; f < 40; ++f) before.push_back(g.corners(f));
  extrude_top_cap(g, 2);
  ASSERT_EQ(g.vertex_count, 43u);
  ASSERT_EQ(g.face_count, 80u);
  // The 40 other faces keep their order and corners; then 8 cap faces; then 32 walls.
  for (uint32_t f = 0; f < 40; ++f) EXPECT_EQ(g.corners(f), before[f]) << f;
  for (uint32_t f = 40; f < 48; ++f) {
    for (uint32_t c : g.corners(f)) EXPECT_EQ(g.position(c).y, 1.5f) << f;
  }
  // Vertex 16's chain, and the walls along the first boundary edge (16, 17).
  expect_equal(g.position(26), 1, 1.25f, 1);
  expect_equal(g.position(27), 1, 1.5f, 1);
  EXPECT_EQ(g.corners(48), (Corners{16, 17, 26}));
  EXPECT_EQ(g.corners(49), (Corners{26, 17, 28}));
  EXPECT_EQ(g.corners(50), (Corners{26, 28, 27}));
  EXPECT_EQ(g.corners(51), (Corners{27, 28, 29}));
  // The old top centre keeps its place but no face uses it; its cap copy is the last vertex.
  EXPECT_EQ(used_vertices(g).count(25), 0u);
  expect_equal(g.position(42), 0, 1.5f, 0);
  EXPECT_TRUE(closed(g));
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, NO_SMOOTHING_GROUP);
  for (uint32_t f = 0; f < g.face_count; ++f) {
    for (const GeometryFace* n : g.faces[f].neighbours) EXPECT_NE(n, nullptr);
  }
}

TEST(ExtrudeInBox, OneSegmentGivesEachBoundaryVertexOneCopyAndZeroSegmentsCountAsOne) {
  TestGeometry one, zero;
  adjacent_box(one, 2);
  adjacent_box(zero, 2);
  extrude_top_cap(one, 1);
  extrude_top_cap(zero, 0);
  EXPECT_EQ(one.vertex_count, 26u + 8u + 1u);
  EXPECT_EQ(one.face_count, 48u + 16u);
  for (uint32_t i = 26; i < 34; ++i) EXPECT_EQ(one.position(i).y, 1.5f);
  EXPECT_TRUE(closed(one));
  ASSERT_EQ(zero.vertex_count, one.vertex_count);
  for (uint32_t f = 0; f < one.face_count; ++f) EXPECT_EQ(zero.corners(f), one.corners(f));
}

TEST(ExtrudeInBox, ABoxThatHoldsNoFaceChangesNothing) {
  TestGeometry g;
  adjacent_box(g, 2);
  GeometryFace* faces = g.faces;
  GeometryVertex* vertices = g.vertices;
  g.extrude_in_box({0, 3, 0}, {1, 1, 1}, {0, 1, 0}, 2, 1, 1, 0, 0);
  EXPECT_EQ(g.faces, faces);
  EXPECT_EQ(g.vertices, vertices);
  EXPECT_EQ(g.face_count, 48u);
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, 0u);
}

TEST(ExtrudeInBox, CapScaleAndTiltInTheFrameOfAnAxisAlignedSelection) {
  // Mean normal +Y: the frame maps the cap's scale x onto world x and scale y onto world z.
  TestGeometry scaled;
  adjacent_box(scaled, 2);
  extrude_top_cap(scaled, 2, 0.5f, 0.25f);
  expect_near(scaled.position(27), 0.5f, 1.5f, 0.25f, 1e-6f);    // vertex 16's cap copy
  expect_near(scaled.position(26), 0.75f, 1.25f, 0.625f, 1e-6f);  // halfway along its chain
  EXPECT_TRUE(closed(scaled));
  // A tilt about the frame's second axis lifts the +X side: y' = x sin 0.5 + y cos 0.5.
  TestGeometry tilted;
  adjacent_box(tilted, 2);
  extrude_top_cap(tilted, 1, 1, 1, 0, 0.5f);
  expect_near(tilted.position(26), 1, 1.5f + std::sin(0.5f), 1, 1e-6f);
}

TEST(ExtrudeInBox, ADirectionThatCancelsTheCentroidOnlyMovesTheCap) {
  // The top cap's centroid (0, 1, 0) plus the direction (0, -1, 0) is the zero vector: the
  // cap is the selection moved by the direction, its scale and tilt not applied.
  TestGeometry g;
  adjacent_box(g, 2);
  g.extrude_in_box({0, 1, 0}, {1.01f, 0.01f, 1.01f}, {0, -1, 0}, 1, 0.5f, 0.5f, 0.3f, 0.3f);
  expect_equal(g.position(26), 1, 0, 1);  // vertex 16's cap copy
  expect_equal(g.position(34), 0, 0, 0);  // the top centre's
}

TEST(ExtrudeInBox, OnAnObliqueFaceTheCapTransformsAreConjugatedAsWritten) {
  // Normal (1, 1, 0) / sqrt 2. The cap scale is D^-1 F D: it scales world y and z and keeps
  // world x, rather than keeping the normal direction.
  TestGeometry g;
  build_geometry(g, {{1, -1, 0}, {-1, 1, -1}, {-1, 1, 1}}, {{0, 1, 2}});
  g.build_adjacency();
  g.extrude_in_box({0, 0, 0}, {2, 2, 2}, {1, 1, 0}, 1, 0.5f, 0.5f, 0, 0);
  ASSERT_EQ(g.vertex_count, 6u);
  // Vertex 0: offset (4/3, -4/3, 0) from the centroid (-1/3, 1/3, 0) becomes (4/3, -2/3, 0).
  expect_near(g.position(3), 2, 2.0f / 3.0f, 0, 1e-5f);
}

TEST(ExtrudeScattered, EveryThirdFaceOfTheTwoSegmentGrid) {
  TestGeometry g;
  g.make_grid(2);
  g.build_adjacency();
  std::vector<Corners> before;
  for (uint32_t f = 0; f < 8; ++f) before.push_back(g.corners(f));
  g.extrude_scattered({0, 0, 0}, 1.5f, {0, 5, 0}, 6.0f, 1, 3);
  ASSERT_EQ(g.vertex_count, 18u);
  ASSERT_EQ(g.face_count, 26u);
  const uint32_t kept[] = {1, 2, 4, 5, 7};
  for (uint32_t f = 0; f < 5; ++f) EXPECT_EQ(g.corners(f), before[kept[f]]) << f;
  // Face 0 (corners 0, 1, 3) rises by (6 - |c - P|) (1 - |c| / 1.5) along +Y, on copies
  // 9, 10, 11 of its corners.
  EXPECT_EQ(g.corners(5), (Corners{9, 10, 11}));
  for (uint32_t i = 9; i < 12; ++i) EXPECT_NEAR(g.position(i).y, 0.3387f, 1e-4f);
  expect_near(g.position(9), -1, 0.3387f, -1, 1e-4f);
  // Faces 3 and 6 share an edge but rise as separate columns with copies of their own.
  EXPECT_EQ(g.corners(12), (Corners{12, 13, 14}));
  EXPECT_EQ(g.corners(19), (Corners{15, 16, 17}));
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, NO_SMOOTHING_GROUP);
  EXPECT_EQ(check_edges(g).repeated, 0u);
}

TEST(ExtrudeScattered, NothingSelectedStillResetsTheGroups) {
  TestGeometry g;
  g.make_grid(2);
  g.build_adjacency();
  g.extrude_scattered({5, 0, 5}, 1.0f, {0, 5, 0}, 6.0f, 1, 1);
  EXPECT_EQ(g.vertex_count, 9u);
  EXPECT_EQ(g.face_count, 8u);
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, NO_SMOOTHING_GROUP);
}

TEST(ExtrudeScattered, MoreFacesThanTheStepAllowsFitTheirRoom) {
  // Two faces and every 3rd: face 0 is chosen although 2 / 3 rounds to none, and its ten
  // segments add 30 vertices and 60 wall faces.
  TestGeometry g;
  g.make_grid(1);
  g.build_adjacency();
  g.extrude_scattered({0, 0, 0}, 2.0f, {0, 5, 0}, 6.0f, 10, 3);
  EXPECT_EQ(g.vertex_count, 34u);
  EXPECT_EQ(g.face_count, 62u);
  EXPECT_EQ(check_edges(g).repeated, 0u);
  // Every 0th face is taken as every face.
  TestGeometry zero, one;
  for (TestGeometry* t : {&zero, &one}) {
    t->make_grid(2);
    t->build_adjacency();
  }
  zero.extrude_scattered({0, 0, 0}, 1.5f, {0, 5, 0}, 6.0f, 0, 0);
  one.extrude_scattered({0, 0, 0}, 1.5f, {0, 5, 0}, 6.0f, 1, 1);
  ASSERT_EQ(zero.face_count, one.face_count);
  for (uint32_t i = 0; i < one.vertex_count; ++i) {
    EXPECT_TRUE(same_bits(zero.position(i).y, one.position(i).y)) << i;
  }
}

}  // namespace
