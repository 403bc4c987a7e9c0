#include <gtest/gtest.h>

#include "geometry_fixtures.h"

namespace {

class TopologyTest : public ::testing::Test {
 protected:
  void SetUp() override { ensure_arena(); }
};

TEST_F(TopologyTest, TrianglesSharingTwoVertexObjectsAreNeighboursAcrossThatEdge) {
  Geometry g;
  // Faces 0 and 1 share the edge 1-2: face 0's edge 1 (corners 1, 2), face 1's edge 0 (2, 1).
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  g.build_adjacency();
  EXPECT_EQ(g.faces[0].neighbours[0], nullptr);
  EXPECT_EQ(g.faces[0].neighbours[1], &g.faces[1]);
  EXPECT_EQ(g.faces[0].neighbours[2], nullptr);
  EXPECT_EQ(g.faces[1].neighbours[0], &g.faces[0]);
  EXPECT_EQ(g.faces[1].neighbours[1], nullptr);
  EXPECT_EQ(g.faces[1].neighbours[2], nullptr);
  EXPECT_EQ(g.faces[0].neighbour_index(&g.faces[1]), 1);
  EXPECT_EQ(g.faces[1].neighbour_index(&g.faces[0]), 0);
  EXPECT_EQ(g.faces[1].neighbour_index(&g.faces[1]), -1);
}

TEST_F(TopologyTest, EqualPositionsOfDistinctVertexObjectsMakeNoNeighbours) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
  g.build_adjacency();
  for (const GeometryFace* f : {&g.faces[0], &g.faces[1]}) {
    for (const GeometryFace* n : f->neighbours) EXPECT_EQ(n, nullptr);
  }
}

TEST_F(TopologyTest, ClosedBoxLinksEveryEdgeBothWays) {
  Geometry g;
  build_box(g);
  // Stale links must be overwritten.
  for (uint32_t f = 0; f < g.face_count; ++f) g.faces[f].neighbours[0] = &g.faces[0];
  g.build_adjacency();
  int links = 0;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    const GeometryFace& face = g.faces[f];
    for (int k = 0; k < 3; ++k) {
      const GeometryFace* n = face.neighbours[k];
      ASSERT_NE(n, nullptr);
      ++links;
      // The neighbour holds the same two vertex objects and points back across its edge.
      int back = n->neighbour_index(&face);
      ASSERT_GE(back, 0);
      const GeometryVertex* a = face.corners[k];
      const GeometryVertex* b = face.corners[(k + 1) % 3];
      EXPECT_EQ(n->corners[back], b);
      EXPECT_EQ(n->corners[(back + 1) % 3], a);
    }
  }
  EXPECT_EQ(links, 36);
}

TEST_F(TopologyTest, SingleTriangleHasOpenEdgesAndTwoNeighboursPerVertex) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  g.build_adjacency();
  for (const GeometryFace* n : g.faces[0].neighbours) EXPECT_EQ(n, nullptr);
  ASSERT_NE(g.adjacency, nullptr);
  for (uint32_t i = 0; i < 3; ++i) {
    const VertexAdjacency& a = g.adjacency[i];
    EXPECT_EQ(a.vertex, &g.vertices[i]);
    EXPECT_EQ(a.face_count, 1u);
    EXPECT_EQ(a.faces[0], &g.faces[0]);
    // Corner k lists corner k + 1 first, then k + 2.
    ASSERT_EQ(a.neighbour_count, 2u);
    EXPECT_EQ(a.neighbours[0], &g.adjacency[(i + 1) % 3]);
    EXPECT_EQ(a.neighbours[1], &g.adjacency[(i + 2) % 3]);
  }
}

TEST_F(TopologyTest, BoxCornerListsEachNeighbourOnce) {
  Geometry g;
  build_box(g);
  g.build_adjacency();
  // Vertex 0 is a corner of 6 faces and shares them with 6 other vertices (1, 2, 3, 4, 5, 7).
  const VertexAdjacency& a = g.adjacency[0];
  EXPECT_EQ(a.face_count, 6u);
  EXPECT_EQ(a.neighbour_count, 6u);
  for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 7u}) EXPECT_TRUE(a.has_neighbour(&g.vertices[v])) << v;
  EXPECT_FALSE(a.has_neighbour(&g.vertices[6]));
  EXPECT_FALSE(a.has_neighbour(&g.vertices[0]));
}

// A fan of 40 triangles around vertex 0: its record keeps the first 31 faces and the
// first 31 neighbours; the fan's rim vertices are unaffected.
TEST_F(TopologyTest, VertexOfFortyFacesKeepsTheFirstThirtyOne) {
  std::vector<Vector3> p = {{0, 0, 0}};
  std::vector<std::array<uint32_t, 3>> f;
  for (uint32_t i = 0; i < 41; ++i) p.push_back({static_cast<float>(i), 1, 0});
  for (uint32_t i = 0; i < 40; ++i) f.push_back({0, i + 1, i + 2});
  Geometry g;
  build_geometry(g, p, f);
  g.build_adjacency();
  const VertexAdjacency& hub = g.adjacency[0];
  EXPECT_EQ(hub.face_count, ADJACENCY_LIMIT);
  EXPECT_EQ(hub.neighbour_count, ADJACENCY_LIMIT);
  for (uint32_t i = 0; i < ADJACENCY_LIMIT; ++i) {
    EXPECT_EQ(hub.faces[i], &g.faces[i]);
    EXPECT_EQ(hub.neighbours[i], &g.adjacency[i + 1]);
  }
  EXPECT_EQ(hub.faces[ADJACENCY_CAPACITY - 1], nullptr);
  EXPECT_EQ(hub.neighbours[ADJACENCY_CAPACITY - 1], nullptr);
  EXPECT_EQ(g.adjacency[20].face_count, 2u);
  EXPECT_EQ(g.adjacency[20].neighbour_count, 3u);
}

TEST_F(TopologyTest, EdgeScratchIsGivenBackToTheArena) {
  Geometry g;
  build_box(g);
  void* before = arena_mark();
  g.build_edge_adjacency();
  EXPECT_EQ(arena_mark(), before);
}

// With the arena nearly used up the edge records go to the heap; the links come out the same.
TEST_F(TopologyTest, EdgeMatchingWorksWhenTheArenaIsFull) {
  void* mark = arena_mark();
  ASSERT_NE(arena_alloc(static_cast<uint32_t>(g_arena_end - g_arena_cursor) - 64), nullptr);
  void* full = arena_mark();
  Geometry g;
  build_box(g);
  g.build_edge_adjacency();
  EXPECT_EQ(arena_mark(), full);
  arena_release_to(mark);
  for (uint32_t f = 0; f < g.face_count; ++f) {
    for (const GeometryFace* n : g.faces[f].neighbours) EXPECT_NE(n, nullptr);
  }
}

TEST_F(TopologyTest, RebuildReplacesTheAdjacencyArray) {
  Geometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  g.build_vertex_adjacency();
  // Rewire face 1 away from vertex 1: the new array must not keep the old lists.
  g.faces[1].corners[1] = &g.vertices[0];
  g.build_vertex_adjacency();
  EXPECT_EQ(g.adjacency[1].face_count, 1u);
  EXPECT_EQ(g.adjacency[0].face_count, 2u);
  EXPECT_FALSE(g.adjacency[1].has_neighbour(&g.vertices[3]));
}

}  // namespace
