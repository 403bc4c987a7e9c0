/*
 * Tests Plane and Box with small inputs whose results can be worked out by hand. The plane tests
 * go from construction and signed distance to cutting a segment, where segment_parameter gives the
 * raw position t and intersect_segment the point with t limited to the segment. The box test
 * clears a box, then uses the zero minimum that leaves to check the corner order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/box.h"
#include "math/plane.h"
#include "tests/math/reference.h"

namespace {

// Comparing bits separates +0 from -0 and, unlike ==, lets identical NaNs match.
void expect_bits(const Vector3& v, const Vector3& e) {
  EXPECT_EQ(ref::bits(v.x), ref::bits(e.x)) << v.x << " vs " << e.x;
  EXPECT_EQ(ref::bits(v.y), ref::bits(e.y)) << v.y << " vs " << e.y;
  EXPECT_EQ(ref::bits(v.z), ref::bits(e.z)) << v.z << " vs " << e.z;
}

}  // namespace

TEST(Plane, NormalIsScaledButDistanceIsNot) {
  const Plane p(0, 2, 0, 1);
  expect_bits(p.n, Vector3(0, 1, 0));
  EXPECT_EQ(p.d, 1.0f);
  // y = 1, not y = 0.5: distance from the origin is -1, from (7, 3, -2) it is 2.
  EXPECT_EQ(p.distance(Vector3(0, 0, 0)), -1.0f);
  EXPECT_EQ(p.distance(Vector3(7, 3, -2)), 2.0f);
  const Plane q(3, 0, -4, 2);
  // The expected values round 1/5 first and then each product, since 3 * (1/5) in two roundings
  // need not equal 3/5 in one.
  expect_bits(q.n, Vector3(ref::f(3 * double(ref::f(1.0 / 5))), 0, ref::f(-4 * double(ref::f(1.0 / 5)))));
  const Plane degenerate(0, 0, 0, 1);
  EXPECT_TRUE(std::isnan(degenerate.n.x));
}

TEST(Plane, SegmentIntersections) {
  const Plane p(0, 1, 0, 0.001f);
  // Holds the float's exact value in double, so each expected result below is rounded only once.
  const double d = 0.001f;
  // From (0, 1, 0) to (0, -1, 0): t = (1 - d) / 2 and y = 1 - 2t, both exact once
  // 1 - d is rounded, so y is 1 - (1 - d), close to d but not d.
  const float one_minus_d = ref::f(1.0 - d);
  const float crossing = ref::f(1.0 - double(one_minus_d));
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  // t is the raw parameter, which may lie outside 0 to 1 or not be finite; out is the point after
  // limiting.
  const struct {
    Vector3 p0, p1;
    float t;
    Vector3 out;
  } cases[] = {
      {{0, 1, 0}, {0, -1, 0}, one_minus_d / 2, {0, crossing, 0}},
      {{0, 3, 0}, {0, 2, 0}, ref::f(3 - d), {0, 2, 0}},        // t > 1 gives p1
      {{0, -1, 0}, {0, -2, 0}, ref::f(-1 - d), {0, -1, 0}},    // t < 0 gives p0
      {{-1, 1, 2}, {3, 1, 5}, -inf, {-1, 1, 2}},               // parallel, above
      {{-1, -1, 2}, {3, -1, 5}, inf, {3, -1, 5}},              // parallel, below
      {{2, 0.001f, 2}, {5, 0.001f, 5}, nan, {2, 0.001f, 2}},   // inside the plane
  };
  for (const auto& c : cases) {
    const float t = p.segment_parameter(c.p0, c.p1);
    // NaN is tested by kind, since its sign and payload bits are not fixed.
    if (std::isnan(c.t)) {
      EXPECT_TRUE(std::isnan(t)) << t;
    } else {
      EXPECT_EQ(ref::bits(t), ref::bits(c.t)) << t << " from " << c.p0.y << " to " << c.p1.y;
    }
    Vector3 out;
    EXPECT_EQ(p.intersect_segment(&out, c.p0, c.p1), &out);
    expect_bits(out, c.out);
  }
  Vector3 out;
  // The heights above the plane are 2 and -2, so t is about 0.5 and the point is the midpoint. The
  // inputs are inexact, hence the tolerance.
  p.intersect_segment(&out, Vector3(1, 2.001f, 0), Vector3(5, -1.999f, 8));
  EXPECT_TRUE(vec3_near_equal(out, Vector3(3, 0.001f, 4), 1e-6f)) << out.x << ", " << out.y;

  // The output may be either end point, so neither may be read again after a component has been
  // stored.
  Vector3 a(0, 1, 0);
  p.intersect_segment(&a, a, Vector3(0, -1, 0));  // out is p0
  expect_bits(a, Vector3(0, crossing, 0));
  Vector3 b(0, -1, 0);
  p.intersect_segment(&b, Vector3(0, 1, 0), b);  // out is p1
  expect_bits(b, Vector3(0, crossing, 0));
}

TEST(Box, ClearAndCorners) {
  Box box{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(box.clear(), &box);
  expect_bits(box.min, Vector3(0, 0, 0));
  expect_bits(box.max, Vector3(0, 0, 0));
  box.max = Vector3(1, 2, 3);
  Vector3 out[8];
  EXPECT_EQ(box.corners(out), out);
  // Corners 0 to 3 go round the face at min.y and 4 to 7 repeat that path at max.y, so i + 4 is
  // above i. The unequal sides 1, 2 and 3 expose swapped axes.
  const Vector3 expected[8] = {{0, 0, 0}, {0, 0, 3}, {1, 0, 3}, {1, 0, 0},
                               {0, 2, 0}, {0, 2, 3}, {1, 2, 3}, {1, 2, 0}};
  for (int i = 0; i < 8; ++i) expect_bits(out[i], expected[i]);
}
