#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "mesh_fixtures.h"

namespace {

TEST(SmoothingGroups, AngleZeroGivesEveryFaceItsOwnGroup) {
  TestGeometry g;
  g.make_box(2, 1, 1);
  g.build_adjacency();
  for (float angle : {0.0f, 0.0001f, -1.0f}) {
    g.assign_smoothing_groups(angle);
    for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, f);
  }
}

TEST(SmoothingGroups, BoxSidesAndCapsNumberedByTheirFirstFaces) {
  TestGeometry g;
  g.make_box(3, 1, 1);
  g.build_adjacency();
  g.assign_smoothing_groups(0.7853982f);
  // The walls start with the +X, -Z, -X and +Z sides; then the bottom and the top cap.
  auto expected = [](const Vector3& n) -> uint32_t {
    if (n.x > 0.5f) return 0;
    if (n.z < -0.5f) return 1;
    if (n.x < -0.5f) return 2;
    if (n.z > 0.5f) return 3;
    return n.y < 0 ? 4 : 5;
  };
  for (uint32_t f = 0; f < g.face_count; ++f) {
    Vector3 n;
    g.faces[f].normal(n);
    EXPECT_EQ(g.faces[f].smoothing_group, expected(n)) << f;
  }
  // With the angle pi every neighbour joins: one group.
  g.assign_smoothing_groups(3.1415927f);
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, 0u);
  g.assign_smoothing_groups(0.5f);
  g.set_smoothing_group(0);
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.faces[f].smoothing_group, 0u);
}

TEST(SmoothingGroups, CylinderWallColumnsJoinOnlyAboveTheirAngle) {
  // Two segments: eight wall columns 45 degrees apart, four faces each, and two flat caps.
  TestGeometry g;
  g.make_cylinder(2, 1, 1, 2);
  g.build_adjacency();
  g.assign_smoothing_groups(0.5f);
  for (uint32_t f = 0; f < 32; ++f) EXPECT_EQ(g.faces[f].smoothing_group, (f / 2) % 8) << f;
  for (uint32_t f = 32; f < 40; ++f) EXPECT_EQ(g.faces[f].smoothing_group, 8u) << f;
  for (uint32_t f = 40; f < 48; ++f) EXPECT_EQ(g.faces[f].smoothing_group, 9u) << f;

  g.assign_smoothing_groups(1.0f);
  for (uint32_t f = 0; f < 48; ++f) EXPECT_EQ(g.faces[f].smoothing_group, f < 32 ? 0u : f < 40 ? 1u : 2u) << f;
}

TEST(SmoothingGroups, RegionsAsLargeAsTheMeshNeedNoDeepRecursion) {
  TestGeometry g;
  g.make_grid(250);  // 125,000 coplanar faces, one region
  g.build_adjacency();
  g.assign_smoothing_groups(0.1f);
  for (uint32_t f = 0; f < g.face_count; ++f) ASSERT_EQ(g.faces[f].smoothing_group, 0u) << f;
}

}  // namespace
