#include <gtest/gtest.h>

#include <cmath>

#include "mesh_fixtures.h"
#include "modeling/spline.h"
#include "modeling/tube.h"

namespace {

const Vector3 kPath[] = {{0, 0, -1}, {0, 0, 0}, {0.5f, 0.5f, 1}, {1, 1, 2}, {1, 2, 3}};
constexpr uint32_t kCount = 5;

TEST(Tube, CountsOfRectangleRingAndEmptyProfiles) {
  struct Case {
    uint32_t points;
    bool box;
    uint32_t rings, vertices, faces;
  };
  const Case cases[] = {
      {9, true, 100, 3602, 7200},  // 36 profile points
      {6, false, 1, 8, 12},        // one ring: no side faces, both fans to it
      {0, false, 4, 2, 0},         // only the two centres
      {3, true, 7, 86, 168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertices);
    TestGeometry g;
    if (c.box) {
      build_box_tube(&g, c.points, c.rings, kPath, kCount, 0.5f, 0.25f);
    } else {
      build_round_tube(&g, c.points, c.rings, kPath, kCount, 0.5f);
    }
    EXPECT_EQ(g.vertex_count, c.vertices);
    EXPECT_EQ(g.face_count, c.faces);
  }
}

TEST(Tube, FaceOrderSidesThenStartThenEndFans) {
  TestGeometry g;
  build_box_tube(&g, 1, 3, kPath, kCount, 0.5f, 0.5f);  // 4 profile points
  const uint32_t start = 12, end = 13;
  EXPECT_EQ(g.corners(0), (std::array<uint32_t, 3>{1, 4, 0}));
  EXPECT_EQ(g.corners(1), (std::array<uint32_t, 3>{5, 4, 1}));
  EXPECT_EQ(g.corners(6), (std::array<uint32_t, 3>{0, 7, 3}));  // the strip that closes the profile
  EXPECT_EQ(g.corners(7), (std::array<uint32_t, 3>{4, 7, 0}));
  EXPECT_EQ(g.corners(16), (std::array<uint32_t, 3>{start, 1, 0}));
  EXPECT_EQ(g.corners(20), (std::array<uint32_t, 3>{9, end, 8}));
  EXPECT_EQ(g.corners(23), (std::array<uint32_t, 3>{8, end, 11}));
  EXPECT_TRUE(closed(g));
}

// Round and rectangular tubes both face outward: every side face's normal points away from
// the path, the start fan back along it and the end fan forward (the round profile's
// closing strip and the fan faces on it have no width and are left out).
TEST(Tube, EveryFaceLooksAwayFromThePath) {
  const uint32_t rings = 6;
  for (bool box : {false, true}) {
    SCOPED_TRACE(box ? "rectangle" : "circle");
    TestGeometry g;
    if (box) {
      build_box_tube(&g, 2, rings, kPath, kCount, 0.4f, 0.2f);
    } else {
      build_round_tube(&g, 9, rings, kPath, kCount, 0.3f);
    }
    const uint32_t n = box ? 8 : 9, sides = 2 * n * (rings - 1);
    Vector3 start_tangent, end_tangent;
    spline_tangent(&start_tangent, kPath, kCount, 0.0f);
    spline_tangent(&end_tangent, kPath, kCount, 1.0f);
    for (uint32_t f = 0; f < g.face_count; ++f) {
      const uint32_t j = f < sides ? f / 2 % n : (f - sides) % n;
      if (!box && j == n - 1) continue;
      Vector3 normal;
      g.faces[f].normal(normal);
      if (f >= sides) {
        const float along = vec3_dot(normal, f < sides + n ? start_tangent : end_tangent);
        EXPECT_TRUE(f < sides + n ? along < 0.0f : along > 0.0f) << "fan face " << f;
        continue;
      }
      // From the path between the face's rings out to the face.
      Vector3 centroid, axis(0, 0, 0), outward;
      g.faces[f].centroid(centroid);
      for (GeometryVertex* c : g.faces[f].corners) {
        Vector3 p;
        spline_point(&p, kPath, kCount, c->u);
        vec3_add(&axis, axis, p);
      }
      axis = Vector3(axis.x / 3, axis.y / 3, axis.z / 3);
      EXPECT_GT(vec3_dot(normal, *vec3_sub(&outward, centroid, axis)), 0.0f) << "side face " << f;
    }
  }
}

TEST(Tube, RingsFollowThePathInAnOrthonormalFrame) {
  TestGeometry g;
  const uint32_t n = 12, rings = 9;
  build_round_tube(&g, n, rings, kPath, kCount, 0.5f);
  EXPECT_TRUE(closed(g));
  for (uint32_t r = 0; r < rings; ++r) {
    SCOPED_TRACE(r);
    Vector3 p;
    spline_point(&p, kPath, kCount, g.vertices[r * n].u);
    for (uint32_t j = 0; j < n; ++j) {
      const GeometryVertex& v = g.vertices[r * n + j];
      Vector3 offset;
      EXPECT_NEAR(vec3_sub(&offset, v.position, p)->length(), 0.5f, 1e-5f);
      EXPECT_EQ(v.u, g.vertices[r * n].u);
      EXPECT_NEAR(v.v, static_cast<float>(j) / (n - 1), 1e-6f);
    }
    // The first and last round points coincide (angles 0 and 2 pi).
    const Vector3& first = g.position(r * n);
    expect_near(g.position(r * n + n - 1), first.x, first.y, first.z, 1e-6f);
    // Each ring lies across the path's tangent.
    Vector3 tangent, offset;
    spline_tangent(&tangent, kPath, kCount, g.vertices[r * n].u);
    tangent.normalize();
    vec3_sub(&offset, g.position(r * n + 3), p);
    EXPECT_NEAR(vec3_dot(offset, tangent), 0.0f, 1e-5f);
  }
  // u runs from 0 to (nearly) 1 as a running sum; the centres sit on the path's ends.
  EXPECT_EQ(g.vertices[0].u, 0.0f);
  EXPECT_NEAR(g.vertices[(rings - 1) * n].u, 1.0f, 1e-6f);
  const GeometryVertex& start = g.vertices[rings * n];
  const GeometryVertex& end = g.vertices[rings * n + 1];
  expect_equal(start.position, 0, 0, 0);
  expect_equal(end.position, 1, 1, 2);
  EXPECT_EQ(start.u, 0.0f);
  EXPECT_EQ(start.v, 0.5f);
  EXPECT_EQ(end.u, 1.0f);
  EXPECT_EQ(end.v, 0.5f);
}

TEST(Tube, RectangleProfileGoesOnceAroundWithoutRepeating) {
  TestGeometry g;
  const uint32_t per_side = 3, n = 12;
  build_box_tube(&g, per_side, 2, kPath, kCount, 2.0f, 1.0f);
  Vector3 centre;
  spline_point(&centre, kPath, kCount, 0.0f);
  Vector3 sum(0, 0, 0);
  for (uint32_t j = 0; j < n; ++j) {
    vec3_add(&sum, sum, g.position(j));
    EXPECT_NEAR(g.vertices[j].v, static_cast<float>(j) / (n - 1), 1e-6f);
    for (uint32_t k = 0; k < j; ++k) {
      Vector3 d;
      EXPECT_GT(vec3_sub(&d, g.position(j), g.position(k))->length(), 0.1f);
    }
  }
  // The outline is symmetric about the path.
  expect_near(Vector3(sum.x / n, sum.y / n, sum.z / n), centre.x, centre.y, centre.z, 1e-5f);
  // Its corners lie at the half width and half height: |offset| = sqrt(2^2 + 1^2).
  Vector3 corner;
  EXPECT_NEAR(vec3_sub(&corner, g.position(0), centre)->length(), std::sqrt(5.0f), 1e-5f);
}

TEST(Tube, ThreePathPointsPutEveryRingOnTheMiddlePoint) {
  TestGeometry g;
  const Vector3 path[] = {{0, 0, 0}, {1, 2, 3}, {2, 2, 5}};
  build_round_tube(&g, 5, 4, path, 3, 0.25f);
  for (uint32_t r = 0; r < 4; ++r) {
    Vector3 mean(0, 0, 0);
    for (uint32_t j = 0; j < 4; ++j) vec3_add(&mean, mean, g.position(r * 5 + j));  // the 5th repeats the 1st
    expect_near(Vector3(mean.x / 4, mean.y / 4, mean.z / 4), 1, 2, 3, 1e-5f);
  }
}

}  // namespace
