/*
 * Checks the axis triples of the six cube faces, then the positions and tangents of a spline at
 * chosen parameters. The spline cases share one uneven path, where a wrong index shows up as a
 * wrong point, and a straight line whose answers can be worked out by hand. Ends of the position
 * curve must be hit exactly, while points along the line get a tolerance.
 */
#include <gtest/gtest.h>

#include "mesh_fixtures.h"
#include "modeling/cube_face_frame.h"
#include "modeling/spline.h"

namespace {

TEST(CubeFaceFrame, SixFacesWithUnitAxesWhoseCrossIsTheInwardNormal) {
  // Each row holds n, a and b in turn. Row 0 has a = (0, 1, 0) and b = (0, 0, -1), so a x b = (-1,
  // 0, 0), which is -n.
  const float table[6][9] = {
      {1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, -1, 1, 0, 0},
      {0, -1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 0, 1, 0, 1, 0, 0},  {0, 0, -1, 0, 1, 0, -1, 0, 0},
  };
  for (uint32_t face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    Vector3 n, a, b, axb;
    cube_face_frame(face, &n, &a, &b);
    expect_equal(n, table[face][0], table[face][1], table[face][2]);
    expect_equal(a, table[face][3], table[face][4], table[face][5]);
    expect_equal(b, table[face][6], table[face][7], table[face][8]);
    a.cross(&axb, b);
    expect_equal(axb, -n.x, -n.y, -n.z);
  }
}

const Vector3 kPath[] = {{3, -2, 7}, {0, 1, 0}, {1, 3, -1}, {2, 2, 4}, {-1, 5, 2}, {9, 9, 9}};

TEST(Spline, RunsFromTheSecondPointToTheSecondToLast) {
  // The curve ends at index count - 2: point 1, 2 or 4 for these counts. With 3 points start and
  // end coincide.
  for (uint32_t count : {3u, 4u, 6u}) {
    SCOPED_TRACE(count);
    Vector3 p;
    const Vector3* out = spline_point(&p, kPath, count, 0.0f);
    EXPECT_EQ(out, &p);
    expect_equal(p, kPath[1].x, kPath[1].y, kPath[1].z);
    spline_point(&p, kPath, count, 1.0f);
    const Vector3& end = kPath[count - 2];
    expect_equal(p, end.x, end.y, end.z);
  }
  // Three points: every parameter lies at the middle point.
  Vector3 p;
  spline_point(&p, kPath, 3, 0.7f);
  expect_equal(p, kPath[1].x, kPath[1].y, kPath[1].z);
}

// Five points leave two segments, so t = 0.3 gives s = 1.6 and the point (1.6, 3.2, 4.8). The
// tangent is taken per segment; per unit of t it would be twice as long, (2, 4, 6).
TEST(Spline, EvenlySpacedPointsOnALineGiveTheLine) {
  const Vector3 line[] = {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {4, 8, 12}};
  for (float t : {0.0f, 0.25f, 0.3f, 0.5f, 0.9f, 1.0f}) {
    Vector3 p, d;
    spline_point(&p, line, 5, t);
    // s = 2t segments past point 1.
    const float s = 1.0f + 2.0f * t;
    expect_near(p, s, 2 * s, 3 * s, 1e-5f);
    // The derivative per segment is the spacing.
    spline_tangent(&d, line, 5, t);
    expect_near(d, 1, 2, 3, 1e-5f);
  }
}

// On kPath the start tangent is (P2 - P0) / 2 = (-1, 2.5, -4), and the end tangent is (P5 - P3) /
// 2 = (3.5, 3.5, 2.5).
TEST(Spline, TangentAtTheEndsIsHalfTheChordOfTheNeighbours) {
  Vector3 d;
  spline_tangent(&d, kPath, 6, 0.0f);
  expect_equal(d, (kPath[2].x - kPath[0].x) * 0.5f, (kPath[2].y - kPath[0].y) * 0.5f,
               (kPath[2].z - kPath[0].z) * 0.5f);
  spline_tangent(&d, kPath, 6, 1.0f);
  expect_near(d, (kPath[5].x - kPath[3].x) * 0.5f, (kPath[5].y - kPath[3].y) * 0.5f,
              (kPath[5].z - kPath[3].z) * 0.5f, 1e-6f);
  // At t = 1 the wrap reaches point 0 with weight 0: moving it changes nothing.
  Vector3 moved[6];
  std::copy(std::begin(kPath), std::end(kPath), moved);
  moved[0] = Vector3(100, -100, 100);
  Vector3 e;
  spline_tangent(&e, moved, 6, 1.0f);
  expect_equal(e, d.x, d.y, d.z);
}

}  // namespace
