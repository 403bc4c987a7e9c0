/*
 * Tests the 4 x 4 matrix and quaternion code, demanding exact results where the arithmetic allows
 * them and a small tolerance elsewhere. Integer matrices serve as inputs because their reference
 * products and cofactors are computed without rounding in int64_t and turned into floating point
 * only at the end. Points are row vectors on the left of the matrix, so translation sits in row 3
 * and the left factor of a product applies first. Several cases pass the same object as input and
 * output, which the library has to allow.
 */
#include "math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/math/reference.h"

namespace {

using IntMatrix = int64_t[4][4];

// Exact as long as the entries stay within 2^24 in magnitude. The products tested here stay in the
// hundreds: four terms of at most 10 * 9 each.
Matrix4 from_ints(const IntMatrix& a) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(a[i][j]);
  return r;
}

// Determinant by expansion along the first row, for any size up to 4.
int64_t determinant(const int64_t* a, int n) {
  if (n == 1) return a[0];
  int64_t sum = 0;
  for (int col = 0; col < n; ++col) {
    // Nine slots hold the largest minor, the 3 x 3 one for n = 4. Entries are packed without gaps
    // because the recursive call uses its own smaller n as the row length.
    int64_t minor[9];
    int k = 0;
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (j != col) minor[k++] = a[i * n + j];
    const int64_t term = a[col] * determinant(minor, n - 1);
    // Signs alternate along the first row, starting with plus: for n = 2 the sum is a[0] * a[3] -
    // a[1] * a[2].
    sum += (col % 2 == 0) ? term : -term;
  }
  return sum;
}

// Inverse of an integer matrix as adjugate / determinant, in double (exact for the
// small entries used here when the determinant is a power of two).
void reference_inverse(const IntMatrix& a, double out[4][4]) {
  // The matrix must be invertible, since a determinant of 0 would make the expected values
  // infinite or NaN.
  const int64_t det = determinant(&a[0][0], 4);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      int64_t minor[9];
      int k = 0;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          if (r != i && c != j) minor[k++] = a[r][c];
      const int64_t cofactor = ((i + j) % 2 ? -1 : 1) * determinant(minor, 3);
      // The indices swap here: the cofactor of row i, column j belongs at row j, column i of the
      // inverse.
      out[j][i] = static_cast<double>(cofactor) / static_cast<double>(det);
    }
  }
}

// Stricter than comparing with ==, because -0 and +0 have different bits.
void expect_bits(const Matrix4& a, const Matrix4& e) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(ref::bits(a.m[i][j]), ref::bits(e.m[i][j]))
          << "m" << i << j << ": " << a.m[i][j] << " vs " << e.m[i][j];
}

// An element passes if it meets either bound. The absolute one is for expected values at or near
// 0, where even a tiny rounding error is a huge number of ulps.
void expect_near(const Matrix4& a, const Matrix4& e, int max_ulps, float abs_tol = 0.0f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float x = a.m[i][j], y = e.m[i][j];
      EXPECT_TRUE(ref::ulps(x, y) <= max_ulps || std::fabs(x - y) <= abs_tol)
          << "m" << i << j << ": " << x << " vs " << y;
    }
}

Matrix4 identity() {
  Matrix4 r;
  r.set_identity();
  return r;
}

// A unimodular matrix (lower times upper unit-triangular) and one with determinant 4.
const IntMatrix UNIMODULAR = {{1, 2, 0, -1}, {2, 5, -1, 0}, {-1, 1, -2, 10}, {0, 1, -3, -3}};
// This is UNIMODULAR with its first and last rows doubled, which multiplies the determinant by 2 *
// 2.
const IntMatrix DET_FOUR = {{2, 4, 0, -2}, {2, 5, -1, 0}, {-1, 1, -2, 10}, {0, 2, -6, -6}};
// The determinant is 548 = 4 * 137, so dividing by it generally rounds.
const IntMatrix SMALL = {{3, -1, 4, 1}, {-5, 9, 2, -6}, {5, 3, -5, 8}, {9, -7, 9, 3}};

}  // namespace

TEST(Matrix4, SetAssignAndIdentity) {
  Matrix4 a;
  EXPECT_EQ(a.set(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), &a);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a.m[k / 4][k % 4], static_cast<float>(k));
  const float* flat = &a.m[0][0];
  EXPECT_EQ(flat[4 * 3 + 1], 13.0f);  // element ij at index 4i + j
  Matrix4 b;
  b.assign(a);
  expect_bits(b, a);
  b.set_identity();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b.m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(Matrix4, ProductIsExactOnIntegersAndMayAlias) {
  const IntMatrix* pairs[][2] = {{&UNIMODULAR, &SMALL}, {&SMALL, &UNIMODULAR}, {&SMALL, &SMALL}};
  for (const auto& pair : pairs) {
    const IntMatrix& a = *pair[0];
    const IntMatrix& b = *pair[1];
    IntMatrix product;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        product[i][j] = 0;
        for (int k = 0; k < 4; ++k) product[i][j] += a[i][k] * b[k][j];
      }
    const Matrix4 expected = from_ints(product);
    const Matrix4 fa = from_ints(a), fb = from_ints(b);
    Matrix4 out;
    EXPECT_EQ(fa.multiply(&out, fb), &out);
    expect_bits(out, expected);
    // With the output on top of an operand, an element written too early would spoil later ones:
    // m[0][0] of the left factor is still needed for m[0][1] of the product.
    Matrix4 left = fa;
    left.multiply(&left, fb);  // out is this
    expect_bits(left, expected);
    Matrix4 right = fb;
    fa.multiply(&right, right);  // out is other
    expect_bits(right, expected);
  }
}

TEST(Matrix4, LeftFactorAppliesFirst) {
  Matrix4 a, b, ab;
  // Turns about x and z do not commute, which lets the last check tell the two orders apart.
  a.set_rotation_euler(1, 0, 0);
  b.set_rotation_euler(0, 0, 1);
  a.multiply(&ab, b);
  const Vector3 p(0.3f, -1.2f, 2.5f);
  Vector3 once, twice;
  ab.transform_point(&once, p);
  a.transform_point(&twice, p);
  b.transform_point(&twice, twice);
  EXPECT_TRUE(vec3_near_equal(once, twice, 1e-6f));
  // The other order turns the point elsewhere.
  Matrix4 ba;
  b.multiply(&ba, a);
  ba.transform_point(&twice, p);
  EXPECT_FALSE(vec3_near_equal(once, twice, 0.1f));
}

TEST(Matrix4, TransposedAndScaleAll) {
  const Matrix4 a = from_ints(SMALL);
  Matrix4 t;
  EXPECT_EQ(a.transposed(&t), &t);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t.m[i][j], static_cast<float>(SMALL[j][i]));
  Matrix4 same = a;
  same.transposed(&same);
  expect_bits(same, t);
  same.scale_all(0.5f);
  // Halving integers this small is exact in binary, so plain equality can be asked for.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(same.m[i][j], 0.5f * static_cast<float>(SMALL[j][i]));
}

TEST(Matrix4, InverseIsExactWhereTheAdjugateIs) {
  // Guards the test data: the bitwise comparison below is fair only while these determinants are
  // powers of two, by which division is exact.
  ASSERT_EQ(determinant(&UNIMODULAR[0][0], 4), 1);
  ASSERT_EQ(determinant(&DET_FOUR[0][0], 4), 4);
  for (const IntMatrix* a : {&UNIMODULAR, &DET_FOUR, &SMALL}) {
    double expected[4][4];
    reference_inverse(*a, expected);
    Matrix4 inv = from_ints(*a);
    inv.invert();
    const bool exact = a != &SMALL;  // SMALL's determinant is no power of two
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // Integer cofactors have no negative zero and these determinants are positive, so a zero
        // element of the inverse is expected as +0.
        const float e = ref::f(expected[i][j]);
        if (exact)
          EXPECT_EQ(ref::bits(inv.m[i][j]), ref::bits(e)) << "m" << i << j;
        else
          EXPECT_LE(ref::ulps(inv.m[i][j], e), 4) << "m" << i << j;
      }
  }
  // Scale (2, 4, 0.5) then move by (1, 2, 3): the inverse scales by (0.5, 0.25, 2)
  // and moves by (-0.5, -0.5, -6), all exact.
  Matrix4 m;
  m.compose_euler(Vector3(0, 0, 0), Vector3(2, 4, 0.5f), Vector3(1, 2, 3));
  m.invert();
  Matrix4 e;
  e.set(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1);
  // Compared by value and not by bits, so a zero of either sign passes.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], e.m[i][j]) << "m" << i << j;
}

TEST(Matrix4, InverseOfAComposedTransformUndoesIt) {
  Matrix4 m;
  m.compose_euler(Vector3(0.4f, -1.1f, 2.3f), Vector3(1.5f, 0.25f, 3), Vector3(-7, 2, 0.5f));
  Matrix4 inv = m;
  inv.invert();
  Matrix4 product;
  inv.multiply(&product, m);
  // An inverse has to work from both sides, hence the two products. Zero ulps are allowed, which
  // leaves the decision to the absolute tolerance.
  expect_near(product, identity(), 0, 2e-6f);
  m.multiply(&product, inv);
  expect_near(product, identity(), 0, 2e-6f);
}

TEST(Matrix4, InverseOfZeroIsNotFinite) {
  Matrix4 zero;
  zero.set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // A singular matrix does not come back unchanged or as zeros: each of the 16 elements turns into
  // an infinity or a NaN, which a caller can test for.
  zero.invert();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FALSE(std::isfinite(zero.m[i][j]));
}

TEST(Matrix4, TransformsUseRowVectors) {
  const Matrix4 a = from_ints(SMALL);
  const Vector3 p(2, -1, 3);
  Vector3 out;
  // The last column of SMALL is not (0, 0, 0, 1), so a fourth component would be 2 + 6 + 24 + 3 =
  // 35. The expected x is 35 and not 1, which shows that transform_point does not divide by it.
  EXPECT_EQ(a.transform_point(&out, p), &out);
  // (2, -1, 3, 1) times the rows of SMALL, by hand.
  EXPECT_EQ(out.x, 2 * 3 + -1 * -5 + 3 * 5 + 9.0f);
  // Uses column 1 of SMALL: -2 - 9 + 9 - 7 = -9. Treating the point as a column vector would use
  // row 1 instead and give -19.
  EXPECT_EQ(out.y, 2 * -1 + -1 * 9 + 3 * 3 + -7.0f);
  EXPECT_EQ(out.z, 2 * 4 + -1 * 2 + 3 * -5 + 9.0f);
  Vector3 q = p;
  a.transform_point(&q, q);
  EXPECT_TRUE(q.x == out.x && q.y == out.y && q.z == out.z);

  // With w = 0.5 only half of row 3 is added, so x is 6 + 5 + 15 + 4.5 = 30.5.
  Vector4 v(2, -1, 3, 0.5f), w;
  EXPECT_EQ(a.transform_vec4(&w, v), &w);
  EXPECT_EQ(w.x, 2 * 3 + -1 * -5 + 3 * 5 + 0.5f * 9);
  EXPECT_EQ(w.y, 2 * -1 + -1 * 9 + 3 * 3 + 0.5f * -7);
  EXPECT_EQ(w.z, 2 * 4 + -1 * 2 + 3 * -5 + 0.5f * 9);
  EXPECT_EQ(w.w, 2 * 1 + -1 * -6 + 3 * 8 + 0.5f * 3);
  a.transform_vec4(&v, v);
  EXPECT_TRUE(v.x == w.x && v.y == w.y && v.z == w.z && v.w == w.w);
}

TEST(Matrix4, SingleAxisRotationsWriteFourElements) {
  const float angle = 0.7f;
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix4 x;
  // The filler 7 exposes which elements the setters leave alone. Since they write only the four of
  // the rotated plane, a pure rotation needs an identity to start from.
  x.set(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
  Matrix4 z = x;
  x.set_rotation_x(angle);
  z.set_rotation_z(angle);
  Matrix4 ex, ez;
  ex.set(7, 7, 7, 7, 7, c, -s, 7, 7, s, c, 7, 7, 7, 7, 7);
  ez.set(c, -s, 7, 7, s, c, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
  expect_bits(x, ex);
  expect_bits(z, ez);

  // On an identity they are the Euler factors of the opposite angle, so Euler's m01
  // is +sin a where set_rotation_z's is -sin a.
  Matrix4 rx = identity(), rz = identity(), euler;
  rx.set_rotation_x(angle);
  rz.set_rotation_z(angle);
  euler.set_rotation_euler(-angle, 0, 0);
  expect_near(rx, euler, 1);
  euler.set_rotation_euler(0, 0, -angle);
  expect_near(rz, euler, 1);
  euler.set_rotation_euler(0, 0, angle);
  EXPECT_LE(ref::ulps(euler.m[0][1], s), 1);
  EXPECT_LE(ref::ulps(rz.m[0][1], -s), 1);
}

TEST(Matrix4, EulerIsXThenYThenZ) {
  const float ax = 0.3f, ay = -1.2f, az = 2.0f;
  auto rot = [](int axis, float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix4 r = identity();
    // The cyclic step gives the planes (1, 2), (2, 0) and (0, 1) for x, y and z. For y this puts
    // +sin at m20 and -sin at m02.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the rotated plane
    r.m[i][i] = c;
    r.m[i][j] = s;
    r.m[j][i] = -s;
    r.m[j][j] = c;
    return r;
  };
  Matrix4 product;
  // multiply returns its output pointer, so the second call reads product as its left factor and
  // overwrites it, relying on the aliasing tested above.
  rot(0, ax).multiply(&product, rot(1, ay))->multiply(&product, rot(2, az));
  Matrix4 euler;
  euler.set_rotation_euler(ax, ay, az);
  expect_near(euler, product, 4, 1e-7f);
  // Turning about Y by a quarter takes +x to -z: left-handed, row vectors.
  euler.set_rotation_euler(0, std::acos(0.0f), 0);
  Vector3 p;
  euler.transform_point(&p, Vector3(1, 0, 0));
  EXPECT_TRUE(vec3_near_equal(p, Vector3(0, 0, -1), 1e-6f));
}

TEST(Matrix4, BasisAndView) {
  const Vector3 z(0, 0, 1), x(1, 0, 0), y(0, 1, 0);
  Matrix4 view;
  view.set_view(Vector3(0, 0, -5), z, x, y);
  Matrix4 e = identity();
  e.m[3][0] = -0.0f;  // -dot(x, eye) with eye on the z axis is a negated +0
  e.m[3][1] = -0.0f;
  e.m[3][2] = 5;
  expect_bits(view, e);

  // Columns are x, y, z in that order, though the arguments come z, x, y; the axes
  // are taken unnormalised.
  const Vector3 fwd(1, 2, 3), right(4, 5, 6), up(7, 8, 9), eye(1, -1, 2);
  Matrix4 basis;
  basis.set_basis(fwd, right, up);
  // Row 0 collects the x components of right, up and fwd: (4, 7, 1). Nine different numbers make
  // any swap of rows, columns or arguments show.
  e.set(4, 7, 1, 0, 5, 8, 2, 0, 6, 9, 3, 0, 0, 0, 0, 1);
  expect_bits(basis, e);
  view.set_view(eye, fwd, right, up);
  // Row 3 is minus the dot product of each axis with the eye (1, -1, 2), giving -11, -17 and -5.
  e.m[3][0] = -(4 - 5 + 12.0f);
  e.m[3][1] = -(7 - 8 + 18.0f);
  e.m[3][2] = -(1 - 2 + 6.0f);
  expect_bits(view, e);
  // The view maps the eye to the origin.
  Vector3 o;
  view.transform_point(&o, eye);
  EXPECT_TRUE(o.x == 0 && o.y == 0 && o.z == 0);
}

TEST(Matrix4, Perspective) {
  Matrix4 m;
  m.set_perspective(std::acos(0.0f), 1.33f, 0.2f, 500.0f, 1.0f);  // fov a quarter turn
  EXPECT_LE(ref::ulps(m.m[0][0], 1.0f), 2);
  EXPECT_EQ(m.m[1][1], m.m[0][0] * 1.33f);
  // Far / (far - near), where the difference is rounded to float before the division and the
  // quotient once more after it.
  EXPECT_EQ(m.m[2][2], ref::f(500.0 / double(ref::f(500.0 - double(0.2f)))));
  EXPECT_EQ(m.m[2][3], 1.0f);
  EXPECT_EQ(m.m[3][2], -(m.m[2][2] * 0.2f));
  EXPECT_EQ(m.m[3][3], 0.0f);
  // These are the elements other than m00, m11, m22, m23 and m32; the bit comparison rejects -0 as
  // well.
  const int zeros[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3},
                          {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 3}};
  for (const auto& ij : zeros) EXPECT_EQ(ref::bits(m.m[ij[0]][ij[1]]), 0u) << ij[0] << ij[1];

  Vector4 near_point, far_point;
  // After division by w, which equals the view-space z, depth runs from 0 at the near plane to 1
  // at the far one. The near result is exactly 0 because m32 is minus the same rounded product m22
  // * 0.2.
  m.transform_vec4(&near_point, Vector4(0, 0, 0.2f, 1));
  m.transform_vec4(&far_point, Vector4(0, 0, 500, 1));
  EXPECT_EQ(near_point.w, 0.2f);
  EXPECT_EQ(near_point.z / near_point.w, 0.0f);
  EXPECT_EQ(far_point.w, 500.0f);
  EXPECT_LE(ref::ulps(far_point.z / far_point.w, 1.0f), 2);

  Matrix4 wide;
  // Unequal arguments separate their roles: the last one, 0.5, scales only m00 and the aspect 2
  // only m11, while the tangent takes half of the angle 1.
  wide.set_perspective(1.0f, 2.0f, 1.0f, 10.0f, 0.5f);
  EXPECT_EQ(wide.m[0][0], (1.0f / std::tan(0.5f)) * 0.5f);
  EXPECT_EQ(wide.m[1][1], (1.0f / std::tan(0.5f)) * 2.0f);
}

TEST(Quaternion, ToMatrix) {
  // In the first permutation m01 = 2(xy + zw) = 1 and m10 = 2(xy - zw) = 0. Negating y turns them
  // into 0 and -1.
  const struct {
    Quaternion q;
    Matrix4 m;
  } exact[] = {
      {{0, 0, 0, 1}, identity()},
      // Quarter turns about the diagonals: permutations, which pin every sign.
      {{0.5f, 0.5f, 0.5f, 0.5f}, *Matrix4().set(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
      {{0.5f, -0.5f, 0.5f, 0.5f}, *Matrix4().set(0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
      // Not normalised: length 2 gives diagonal 1 - 2 * 4 and so no rotation.
      {{2, 0, 0, 0}, *Matrix4().set(1, 0, 0, 0, 0, -7, 0, 0, 0, 0, -7, 0, 0, 0, 0, 1)},
  };
  for (const auto& c : exact) {
    Matrix4 out;
    // The filler 9 would show any element left unwritten; unlike the single-axis setters, this
    // function has to fill all sixteen.
    out.set(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(quaternion_to_matrix(c.q, &out), &out);
    expect_bits(out, c.m);
  }
  const float h = 0.35f;
  Matrix4 out, euler;
  // A quaternion carries half the angle, so h = 0.35 has to match an Euler turn of 0.7 about z, in
  // the same direction.
  quaternion_to_matrix(Quaternion{0, 0, std::sin(h), std::cos(h)}, &out);
  euler.set_rotation_euler(0, 0, 2 * h);
  expect_near(out, euler, 4, 1e-7f);
}

TEST(Matrix4, ComposeScalesThenRotatesThenMoves) {
  Matrix4 m;
  m.compose_euler(Vector3(0, 0, 0), Vector3(2, 1, 1), Vector3(1, 2, 3));
  Vector3 p;
  // The point is scaled to (2, 1, 1) and then moved to (3, 3, 4); moving first would give (4, 3,
  // 4).
  m.transform_point(&p, Vector3(1, 1, 1));
  EXPECT_TRUE(p.x == 3 && p.y == 3 && p.z == 4);

  // Rows of the rotation (0,1,0), (0,0,1), (1,0,0) scaled by 1, 2, 3, then (4, 5, 6).
  m.compose_quaternion(Quaternion{0.5f, 0.5f, 0.5f, 0.5f}, Vector3(1, 2, 3), Vector3(4, 5, 6));
  expect_bits(m, *Matrix4().set(0, 1, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 4, 5, 6, 1));

  const Vector3 angles(0.5f, 1.0f, -0.25f), scale(2, 3, 0.5f), move(-1, 4, 2);
  m.compose_euler(angles, scale, move);
  Matrix4 s = identity(), r, t = identity(), expected;
  s.m[0][0] = 2;
  s.m[1][1] = 3;
  s.m[2][2] = 0.5f;
  r.set_rotation_euler(angles.x, angles.y, angles.z);
  t.m[3][0] = -1;
  t.m[3][1] = 4;
  t.m[3][2] = 2;
  // The result is compared bit for bit, so compose_euler has to round just as these two products
  // do, not merely come close.
  s.multiply(&expected, r)->multiply(&expected, t);
  expect_bits(m, expected);
}
