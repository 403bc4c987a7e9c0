#include <gtest/gtest.h>

#include <cmath>

#include "mesh_fixtures.h"
#include "modeling/smoothing.h"

namespace {

TEST(LoopVertexWeight, KnownNeighbourCounts) {
  EXPECT_NEAR(loop_vertex_weight(3), 7.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(loop_vertex_weight(4), 4.258f, 1e-3f);
  EXPECT_NEAR(loop_vertex_weight(5), 6.892f, 1e-3f);
  EXPECT_NEAR(loop_vertex_weight(6), 10.0f, 1e-5f);
  EXPECT_NEAR(loop_vertex_weight(8), 16.958f, 1e-3f);
}

// A hexagonal fan: centre 0 at (0, 0, 1) with six neighbours on a ring around the origin
// (their sum is zero), each of which has three neighbours.
void hexagon_fan(Geometry& g) {
  const float h = 0.8660254f;
  build_geometry(g, {{0, 0, 1}, {1, 0, 0}, {0.5f, h, 0}, {-0.5f, h, 0}, {-1, 0, 0}, {-0.5f, -h, 0}, {0.5f, -h, 0}},
                 {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}, {0, 6, 1}});
  g.build_adjacency();
}

TEST(Smooth, SixNeighboursWeighTheVertexTenToSixteen) {
  TestGeometry g;
  hexagon_fan(g);
  g.smooth(1);
  // (10 p + 0) / 16 with p = (0, 0, 1).
  expect_near(g.position(0), 0, 0, 0.625f, 1e-6f);
  // A ring vertex reads the centre's old position, not the one just computed: every
  // new position is made from the positions before the pass. With w = 7/3:
  // x = (w + 0.5 + 0.5) / (w + 3), z = 1 / (w + 3) = 0.1875.
  const float w = 7.0f / 3.0f;
  expect_near(g.position(1), (w + 1.0f) / (w + 3.0f), 0, 0.1875f, 1e-6f);
}

TEST(Smooth, ZeroIterationsAndUnusedVerticesKeepTheirPlace) {
  TestGeometry g;
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
  g.build_adjacency();
  g.smooth(0);
  expect_equal(g.position(1), 1, 0, 0);
  g.smooth(3);
  // Vertex 3 belongs to no face: it has no neighbours and stays exactly where it was.
  expect_equal(g.position(3), 5, 5, 5);
  EXPECT_FALSE(std::isnan(g.position(0).x));
}

TEST(Smooth, OpenBorderVerticesMoveToo) {
  TestGeometry g;
  g.make_grid(2);
  g.build_adjacency();
  g.smooth(1);
  // The corner (-1, 0, -1) has the neighbours (-1, 0, 0) and (0, 0, -1).
  const float w = loop_vertex_weight(2);
  const float x = (w * -1.0f + -1.0f + 0.0f) / (w + 2.0f);
  expect_near(g.position(0), x, 0, x, 1e-6f);
  EXPECT_GT(g.position(0).x, -1.0f);
}

}  // namespace
