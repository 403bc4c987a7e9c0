/*
 * Tests the arithmetic of Vector3 and Vector4 on values that are mostly exact in float, so results
 * can be compared by bits. The functions that write through an output pointer are also run with
 * that pointer on one of their operands, which must give the same result as separate storage. Edge
 * cases cover the zero vector, ties, signed zeros and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/vector3.h"
#include "math/vector4.h"
#include "tests/math/reference.h"

namespace {

// Bits are compared so that -0 differs from +0 and a NaN copied from an input can match.
void expect_bits(const Vector3& v, float x, float y, float z) {
  EXPECT_EQ(ref::bits(v.x), ref::bits(x)) << v.x << " vs " << x;
  EXPECT_EQ(ref::bits(v.y), ref::bits(y)) << v.y << " vs " << y;
  EXPECT_EQ(ref::bits(v.z), ref::bits(z)) << v.z << " vs " << z;
}

}  // namespace

TEST(Vector3, LengthAndNormalize) {
  Vector3 v(1.0f, 2.0f, -2.0f);
  EXPECT_EQ(v.length_squared(), 9.0f);
  EXPECT_EQ(v.length(), 3.0f);
  Vector3 u(0.0f, 0.0f, -4.0f);
  u.normalize();
  expect_bits(u, 0.0f, 0.0f, -1.0f);
  Vector3 w(3.0f, 4.0f, 0.0f);
  w.normalize();
  // 0.6 and 0.8 have no exact float form, so one step of error is allowed.
  EXPECT_LE(ref::ulps(w.x, 0.6f), 1);
  EXPECT_LE(ref::ulps(w.y, 0.8f), 1);
  Vector3 zero(0.0f, 0.0f, 0.0f);
  // The length is 0 and there is no guard for it: every component becomes NaN, so callers must
  // rule out zero vectors.
  zero.normalize();
  EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(Vector3, CrossOfAxesAndAliasing) {
  const Vector3 x(1, 0, 0), y(0, 1, 0);
  Vector3 out;
  EXPECT_EQ(x.cross(&out, y), &out);
  expect_bits(out, 0, 0, 1);
  y.cross(&out, x);
  expect_bits(out, 0, 0, -1);
  Vector3 a(1, 2, 3);
  const Vector3 b(4, 5, 6);
  // Storing x too early would spoil the rest: with a.x already -3, y would come out as 3 * 4 + 3 *
  // 6 = 30 instead of 6.
  a.cross(&a, b);  // out is this
  expect_bits(a, -3, 6, -3);
  Vector3 c(4, 5, 6);
  Vector3(1, 2, 3).cross(&c, c);  // out is b
  expect_bits(c, -3, 6, -3);
}

TEST(Vector3, MaxAndMinTakeBOnTies) {
  Vector3 out;
  // Each component is chosen on its own, so the result can mix both inputs: x from the second, z
  // from the first.
  Vector3(1, 5, -2).max(&out, Vector3(3, 5, -4));
  expect_bits(out, 3, 5, -2);
  // Equal components take b's value, which shows in the sign of zero; a NaN on
  // either side fails the strict test and so also takes b's value.
  const float nan = std::nanf("");
  Vector3(0.0f, nan, 2.0f).max(&out, Vector3(-0.0f, 1.0f, nan));
  expect_bits(out, -0.0f, 1.0f, nan);
  Vector3(1, 5, -2).min(&out, Vector3(3, 5, -4));
  expect_bits(out, 1, 5, -4);
  Vector3(-0.0f, nan, 2.0f).min(&out, Vector3(0.0f, 1.0f, nan));
  expect_bits(out, 0.0f, 1.0f, nan);
  Vector3 a(1, 5, -2);
  a.max(&a, Vector3(3, 0, 0));
  expect_bits(a, 3, 5, 0);
}

TEST(Vector3, Interpolation) {
  Vector3 v(1, 2, 3);
  // The weight is the share of the target: 1 + 0.25 * (5 - 1) = 2.
  v.lerp_to(Vector3(5, 6, 7), 0.25f);
  expect_bits(v, 2, 3, 4);
  // vec3_lerp weights the other way from lerp_to: the factor is the share of a, so 0 gives b and 1
  // gives a.
  const Vector3 a(1, 2, 3), b(5, -6, 7.5f);
  Vector3 out;
  EXPECT_EQ(vec3_lerp(&out, a, b, 0.0f), &out);
  expect_bits(out, 5, -6, 7.5f);
  vec3_lerp(&out, a, b, 1.0f);
  expect_bits(out, 1, 2, 3);
  vec3_lerp(&out, a, b, 0.5f);
  expect_bits(out, 3, -2, 5.25f);
  Vector3 c = a;
  vec3_lerp(&c, c, b, 0.0f);  // out is a
  expect_bits(c, 5, -6, 7.5f);
}

TEST(Vector3, AddSubDotAndAliasing) {
  Vector3 a(1, 2, 3);
  const Vector3 b(0.5f, -4, 8);
  Vector3 out;
  EXPECT_EQ(vec3_add(&out, a, b), &out);
  expect_bits(out, 1.5f, -2, 11);
  vec3_sub(&out, a, b);
  expect_bits(out, 0.5f, 6, -5);
  vec3_sub(&a, a, b);
  expect_bits(a, 0.5f, 6, -5);
  // Undoes the subtraction above with the output on the second operand. These values add without
  // rounding, so a is exactly (1, 2, 3) again for the dot product.
  vec3_add(&a, b, a);
  expect_bits(a, 1, 2, 3);
  EXPECT_EQ(vec3_dot(a, b), 0.5f - 8 + 24);
}

TEST(Vector3, NearEqualIsStrict) {
  const float nan = std::nanf("");
  // The offsets are binary fractions, so the differences are exact and the cases at eps really
  // test the boundary. One component out of range, or NaN, makes the whole result false.
  const struct {
    Vector3 a, b;
    float eps;
    bool near;
  } cases[] = {
      {{1, 1, 1}, {1, 1, 1}, 0.5f, true},
      {{1, 1, 1}, {1.25f, 0.75f, 1.4375f}, 0.5f, true},
      {{1, 1, 1}, {1.5f, 1, 1}, 0.5f, false},   // exactly eps above
      {{1, 1, 1}, {1, 0.5f, 1}, 0.5f, false},   // exactly eps below
      {{1, 1, 1}, {1, 1, 1.5f}, 0.5f, false},
      {{1, 1, 1}, {1, 1, 1}, 0.0f, false},      // nothing is within zero
      {{nan, 1, 1}, {1, 1, 1}, 0.5f, false},
      {{1, 1, 1}, {1, 1, nan}, 0.5f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vec3_near_equal(c.a, c.b, c.eps), c.near)
        << c.b.x << ", " << c.b.y << ", " << c.b.z << " eps " << c.eps;
  }
}

TEST(Vector4, MultiplyAndAdd) {
  Vector4 a(1, 2, 3, 4);
  a.multiply(Vector4(0.5f, -1, 2, 0));
  EXPECT_EQ(a.x, 0.5f);
  EXPECT_EQ(a.y, -2.0f);
  EXPECT_EQ(a.z, 6.0f);
  EXPECT_EQ(a.w, 0.0f);
  float4_add(&a, Vector4(1, 1, 1, 1));
  EXPECT_EQ(a.x, 1.5f);
  EXPECT_EQ(a.y, -1.0f);
  EXPECT_EQ(a.z, 7.0f);
  EXPECT_EQ(a.w, 1.0f);
  // Here the operand is the destination itself, so each component must double: 7 becomes 14.
  float4_add(&a, a);
  EXPECT_EQ(a.z, 14.0f);
}
