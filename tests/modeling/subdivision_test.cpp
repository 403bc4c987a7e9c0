#include <gtest/gtest.h>

#include <vector>

#include "mesh_fixtures.h"

namespace {

void adjacent_box(TestGeometry& g, uint32_t segments) {
  g.make_box(segments, 1, 1);
  g.build_adjacency();
}

// Every new face's corners: one old corner or old-edge midpoint per slot, each midpoint
// at its edge's centre, and the child keeps its parent's winding.
void expect_split_of(const std::vector<std::array<Vector3, 3>>& parents, const TestGeometry& g) {
  ASSERT_EQ(g.face_count, 4 * parents.size());
  for (size_t f = 0; f < parents.size(); ++f) {
    const auto& p = parents[f];
    const Vector3 m0((p[0].x + p[1].x) * 0.5f, (p[0].y + p[1].y) * 0.5f, (p[0].z + p[1].z) * 0.5f);
    const Vector3 m1((p[1].x + p[2].x) * 0.5f, (p[1].y + p[2].y) * 0.5f, (p[1].z + p[2].z) * 0.5f);
    const Vector3 m2((p[2].x + p[0].x) * 0.5f, (p[2].y + p[0].y) * 0.5f, (p[2].z + p[0].z) * 0.5f);
    const Vector3 expected[4][3] = {{m0, p[1], m1}, {m0, m1, m2}, {m2, m1, p[2]}, {p[0], m0, m2}};
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 3; ++k) {
        const Vector3& got = g.faces[4 * f + c].corners[k]->position;
        ASSERT_TRUE(same_bits(got.x, expected[c][k].x) && same_bits(got.y, expected[c][k].y) &&
                    same_bits(got.z, expected[c][k].z))
            << "face " << f << " child " << c << " corner " << k;
      }
    }
  }
}

std::vector<std::array<Vector3, 3>> face_positions(const Geometry& g) {
  std::vector<std::array<Vector3, 3>> out;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    out.push_back({g.faces[f].corners[0]->position, g.faces[f].corners[1]->position, g.faces[f].corners[2]->position});
  }
  return out;
}

TEST(Subdivide, ClosedBoxGetsOneMidpointPerEdge) {
  TestGeometry g;
  adjacent_box(g, 2);
  const auto parents = face_positions(g);
  std::vector<Vector3> old_positions;
  for (uint32_t i = 0; i < 26; ++i) old_positions.push_back(g.position(i));
  g.subdivide();
  EXPECT_EQ(g.vertex_count, 26u + 72u);
  EXPECT_EQ(g.face_count, 192u);
  for (uint32_t i = 0; i < 26; ++i) {
    EXPECT_TRUE(same_bits(g.position(i).x, old_positions[i].x) && same_bits(g.position(i).y, old_positions[i].y) &&
                same_bits(g.position(i).z, old_positions[i].z));
  }
  expect_split_of(parents, g);
  for (uint32_t f = 0; f < g.face_count; ++f) {
    EXPECT_EQ(g.faces[f].smoothing_group, NO_SMOOTHING_GROUP);
    EXPECT_EQ(g.faces[f].submesh, 0u);
    EXPECT_EQ(g.faces[f].split, 0);
  }
  // Faces that share an edge share its midpoint, so the result is closed; the links
  // and adjacency are rebuilt for what follows.
  EXPECT_TRUE(closed(g));
  for (uint32_t f = 0; f < g.face_count; ++f) {
    for (const GeometryFace* n : g.faces[f].neighbours) EXPECT_NE(n, nullptr);
  }
  EXPECT_EQ(g.adjacency[97].vertex, &g.vertices[97]);
  EXPECT_EQ(g.adjacency[97].neighbour_count, 6u);

  g.subdivide();
  EXPECT_EQ(g.vertex_count, 386u);
  EXPECT_EQ(g.face_count, 768u);
  EXPECT_TRUE(closed(g));
}

TEST(Subdivide, TorusFillsFourTimesItsVertices) {
  TestGeometry g;
  g.make_torus(4, 0.25f, 1, 4);
  g.build_adjacency();
  g.subdivide();
  EXPECT_EQ(g.vertex_count, 64u);  // 16 + 48 edges: genus 1
  EXPECT_EQ(g.face_count, 128u);
  EXPECT_TRUE(closed(g));
}

TEST(Subdivide, OpenEdgesGetMidpointsOfTheirOwn) {
  TestGeometry g;
  g.make_grid(2);
  g.build_adjacency();
  const auto parents = face_positions(g);
  g.subdivide();
  // 9 + 16 edges (8 of them on the border): the vertices of a 4-segment grid.
  EXPECT_EQ(g.vertex_count, 25u);
  expect_split_of(parents, g);
  const EdgeCheck edges = check_edges(g);
  EXPECT_EQ(edges.open, 16u);
  EXPECT_EQ(edges.repeated, 0u);
}

TEST(Subdivide, RoomComesFromTheRealEdgesNotFourTimesTheVertices) {
  // Every triangle of six points: 20 faces on 15 vertex pairs, each pair in four faces,
  // which the links pair two by two. 30 midpoints make 36 vertices, beyond 4 x 6.
  TestGeometry g;
  std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
  std::vector<std::array<uint32_t, 3>> faces;
  for (uint32_t a = 0; a < 6; ++a) {
    for (uint32_t b = a + 1; b < 6; ++b) {
      for (uint32_t c = b + 1; c < 6; ++c) faces.push_back({a, b, c});
    }
  }
  build_geometry(g, points, faces);
  g.build_adjacency();
  const auto parents = face_positions(g);
  g.subdivide();
  EXPECT_EQ(g.vertex_count, 36u);
  expect_split_of(parents, g);
}

TEST(Subdivide, MidpointsCarryHalvedInfluencesUpToFour) {
  TestGeometry g;
  build_geometry(g, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
  GeometryVertex* v = g.vertices;
  v[0].influence_count = 3;
  v[1].influence_count = 3;
  v[2].influence_count = 1;
  for (uint32_t i = 0; i < 3; ++i) {
    v[0].influence_ids[i] = 10 + i;
    v[0].influence_weights[i] = 0.5f;
    v[1].influence_ids[i] = 20 + i;
    v[1].influence_weights[i] = 0.25f;
  }
  v[2].influence_ids[0] = 30;
  v[2].influence_weights[0] = 1.0f;
  g.build_adjacency();
  g.subdivide();
  // Midpoint 0 (edge 0-1): a's three, then the first of b's, as many as a vertex holds.
  const GeometryVertex& m01 = g.vertices[3];
  expect_equal(m01.position, 1, 0, 0);
  ASSERT_EQ(m01.influence_count, 4u);
  const uint32_t ids[4] = {10, 11, 12, 20};
  const float weights[4] = {0.25f, 0.25f, 0.25f, 0.125f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m01.influence_ids[i], ids[i]);
    EXPECT_EQ(m01.influence_weights[i], weights[i]);
  }
  // Midpoint 1 (edge 1-2): three of b's and c's one.
  const GeometryVertex& m12 = g.vertices[4];
  ASSERT_EQ(m12.influence_count, 4u);
  EXPECT_EQ(m12.influence_ids[3], 30u);
  EXPECT_EQ(m12.influence_weights[3], 0.5f);
  // Midpoint 2 (edge 2-0): c's one, then a's three.
  const GeometryVertex& m20 = g.vertices[5];
  ASSERT_EQ(m20.influence_count, 4u);
  EXPECT_EQ(m20.influence_ids[0], 30u);
  EXPECT_EQ(m20.influence_ids[3], 12u);
}

}  // namespace
