/*
 * Builds, combines and inverts 4x4 matrices for row vectors: a point multiplies from the left and
 * translation sits in row 3. a.multiply(&out, b) therefore applies a first and b second. Methods
 * that write through an out pointer finish the result in a local before storing it, so out may be
 * one of the operands. The compose methods make a rotation from angles or a quaternion, then share
 * one helper that adds scale and translation.
 */
#include "math/matrix4.h"

#include <cmath>

void Matrix4::set_identity() {
  set(1.0f, 0.0f, 0.0f, 0.0f,
      0.0f, 1.0f, 0.0f, 0.0f,
      0.0f, 0.0f, 1.0f, 0.0f,
      0.0f, 0.0f, 0.0f, 1.0f);
}

void Matrix4::assign(const Matrix4& other) { *this = other; }

Matrix4* Matrix4::set(float m00, float m01, float m02, float m03,
                      float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23,
                      float m30, float m31, float m32, float m33) {
  m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
  m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
  m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
  m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
  return this;
}

Matrix4* Matrix4::multiply(Matrix4* out, const Matrix4& other) const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] +
                  m[i][2] * other.m[2][j] + m[i][3] * other.m[3][j];
    }
  }
  *out = r;
  return out;
}

// For a pure rotation the transpose is also the inverse, at far less cost than invert.
Matrix4* Matrix4::transposed(Matrix4* out) const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
  }
  *out = r;
  return out;
}

// Multiplies all sixteen elements, including row 3 and column 3, as invert needs for its final
// division. It is not a geometric scale; compose handles that through the diagonal.
void Matrix4::scale_all(float s) {
  for (auto& row : m) {
    for (float& e : row) e *= s;
  }
}

// Divides the adjugate by the determinant, sharing twelve 2x2 minors among the sixteen cofactors.
// The matrix must not be singular: a zero determinant makes the final factor infinite and fills
// the result with infinities or NaNs.
void Matrix4::invert() {
  // The copy keeps the source elements readable while m is overwritten.
  const Matrix4 a = *this;
  // 2x2 minors of rows 0-1 (lo) and rows 2-3 (hi), by column pair.
  auto lo = [&](int c0, int c1) { return a.m[0][c0] * a.m[1][c1] - a.m[0][c1] * a.m[1][c0]; };
  auto hi = [&](int c0, int c1) { return a.m[2][c0] * a.m[3][c1] - a.m[2][c1] * a.m[3][c0]; };
  const float l01 = lo(0, 1), l02 = lo(0, 2), l03 = lo(0, 3);
  const float l12 = lo(1, 2), l13 = lo(1, 3), l23 = lo(2, 3);
  const float h01 = hi(0, 1), h02 = hi(0, 2), h03 = hi(0, 3);
  const float h12 = hi(1, 2), h13 = hi(1, 3), h23 = hi(2, 3);

  // c[i][j] is the cofactor of element (i, j): the signed determinant of the 3x3
  // minor, expanded along the row pair that does not contain row i.
  float c[4][4];
  // For a diagonal of 2, 1, 0.5, 1, h23 is 0.5, so c[0][0] is 0.5 and det is 2 * 0.5 = 1. Element
  // (0, 0) then ends as 0.5, the reciprocal of 2.
  c[0][0] = a.m[1][1] * h23 - a.m[1][2] * h13 + a.m[1][3] * h12;
  c[0][1] = -(a.m[1][0] * h23 - a.m[1][2] * h03 + a.m[1][3] * h02);
  c[0][2] = a.m[1][0] * h13 - a.m[1][1] * h03 + a.m[1][3] * h01;
  c[0][3] = -(a.m[1][0] * h12 - a.m[1][1] * h02 + a.m[1][2] * h01);
  c[1][0] = -(a.m[0][1] * h23 - a.m[0][2] * h13 + a.m[0][3] * h12);
  c[1][1] = a.m[0][0] * h23 - a.m[0][2] * h03 + a.m[0][3] * h02;
  c[1][2] = -(a.m[0][0] * h13 - a.m[0][1] * h03 + a.m[0][3] * h01);
  c[1][3] = a.m[0][0] * h12 - a.m[0][1] * h02 + a.m[0][2] * h01;
  c[2][0] = a.m[3][1] * l23 - a.m[3][2] * l13 + a.m[3][3] * l12;
  c[2][1] = -(a.m[3][0] * l23 - a.m[3][2] * l03 + a.m[3][3] * l02);
  c[2][2] = a.m[3][0] * l13 - a.m[3][1] * l03 + a.m[3][3] * l01;
  c[2][3] = -(a.m[3][0] * l12 - a.m[3][1] * l02 + a.m[3][2] * l01);
  c[3][0] = -(a.m[2][1] * l23 - a.m[2][2] * l13 + a.m[2][3] * l12);
  c[3][1] = a.m[2][0] * l23 - a.m[2][2] * l03 + a.m[2][3] * l02;
  c[3][2] = -(a.m[2][0] * l13 - a.m[2][1] * l03 + a.m[2][3] * l01);
  c[3][3] = a.m[2][0] * l12 - a.m[2][1] * l02 + a.m[2][2] * l01;

  const float det = a.m[0][0] * c[0][0] + a.m[0][1] * c[0][1] + a.m[0][2] * c[0][2] +
                    a.m[0][3] * c[0][3];
  // The adjugate is the transposed cofactor matrix.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = c[j][i];
  }
  scale_all(1.0f / det);
}

// Treats p as having w = 1, so translation applies. Column 3 is ignored and nothing is divided by
// w, so a projection needs transform_vec4 instead.
Vector3* Matrix4::transform_point(Vector3* out, const Vector3& p) const {
  Vector3 r(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
  *out = r;
  return out;
}

Vector4* Matrix4::transform_vec4(Vector4* out, const Vector4& v) const {
  Vector4 r;
  // Steps through x, y, z and w as four consecutive floats, so column j of the matrix lands in
  // component j.
  float* dst = &r.x;
  for (int j = 0; j < 4; ++j) {
    dst[j] = v.x * m[0][j] + v.y * m[1][j] + v.z * m[2][j] + v.w * m[3][j];
  }
  *out = r;
  return out;
}

// Writes only the four elements of the y-z block, so the caller must have set the others, for
// example with set_identity. The sense is opposite to ax in set_rotation_euler: a quarter turn
// takes +y to -z here and to +z there.
void Matrix4::set_rotation_x(float a) {
  const float c = std::cos(a), s = std::sin(a);
  m[1][1] = c;
  m[1][2] = -s;
  m[2][1] = s;
  m[2][2] = c;
}

// Touches only the x-y block, under the same precondition as set_rotation_x, and also turns
// opposite to az in set_rotation_euler.
void Matrix4::set_rotation_z(float a) {
  const float c = std::cos(a), s = std::sin(a);
  m[0][0] = c;
  m[0][1] = -s;
  m[1][0] = s;
  m[1][1] = c;
}

// Angles are in radians. The elements are the product of the x, y and z rotations in that order,
// so a row vector turns about x first and z last. All sixteen elements are set.
void Matrix4::set_rotation_euler(float ax, float ay, float az) {
  const float sx = std::sin(ax), cx = std::cos(ax);
  const float sy = std::sin(ay), cy = std::cos(ay);
  const float sz = std::sin(az), cz = std::cos(az);
  set(cy * cz, cy * sz, -sy, 0.0f,
      sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f,
      cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f,
      0.0f, 0.0f, 0.0f, 1.0f);
}

// The axes go into columns, so transforming a vector takes its dot product with each axis and
// gives its coordinates in that basis. Note the argument order: z, x, y.
void Matrix4::set_basis(const Vector3& z_axis, const Vector3& x_axis, const Vector3& y_axis) {
  Matrix4 r;
  r.set(x_axis.x, y_axis.x, z_axis.x, 0.0f,
        x_axis.y, y_axis.y, z_axis.y, 0.0f,
        x_axis.z, y_axis.z, z_axis.z, 0.0f,
        0.0f, 0.0f, 0.0f, 1.0f);
  assign(r);
}

void Matrix4::set_view(const Vector3& eye, const Vector3& z_axis, const Vector3& x_axis,
                       const Vector3& y_axis) {
  Matrix4 r;
  // Row 3 cancels the eye position, so eye itself maps to the origin. With eye (0, 0, 5) and z
  // axis (0, 0, 1), m[3][2] is -5 and a point at z = 5 gets view depth 0. The axes should be
  // orthonormal for distances to be preserved.
  r.set(x_axis.x, y_axis.x, z_axis.x, 0.0f,
        x_axis.y, y_axis.y, z_axis.y, 0.0f,
        x_axis.z, y_axis.z, z_axis.z, 0.0f,
        -vec3_dot(x_axis, eye), -vec3_dot(y_axis, eye), -vec3_dot(z_axis, eye), 1.0f);
  assign(r);
}

void Matrix4::set_perspective(float fov, float aspect, float near_plane, float far_plane,
                              float xscale) {
  // fov is the full angle in radians and spans the horizontal when xscale is 1; aspect scales y.
  // At 90 degrees c is 1.
  const float c = 1.0f / std::tan(fov * 0.5f);
  // The planes must differ. Output w is the view z, so depth after the divide runs from 0 at the
  // near plane to 1 at the far plane. With planes 1 and 101, q is 1.01, and z = 101 gives (102.01
  // - 1.01) / 101 = 1.
  const float q = far_plane / (far_plane - near_plane);
  set(c * xscale, 0.0f, 0.0f, 0.0f,
      0.0f, c * aspect, 0.0f, 0.0f,
      0.0f, 0.0f, q, 1.0f,
      0.0f, 0.0f, -q * near_plane, 0.0f);
}

// S * R, with row 3 then replaced by the translation.
static void compose(Matrix4* out, const Matrix4& rotation, const Vector3& scale,
                    const Vector3& translation) {
  Matrix4 s;
  s.set_identity();
  s.m[0][0] *= scale.x;
  s.m[1][1] *= scale.y;
  s.m[2][2] *= scale.z;
  Matrix4 r;
  // Scale comes first, so it stretches along the object's own axes before they are rotated: row i
  // of the rotation is multiplied by scale component i.
  s.multiply(&r, rotation);
  // Writing the translation after the product leaves it neither scaled nor rotated.
  r.m[3][0] = translation.x;
  r.m[3][1] = translation.y;
  r.m[3][2] = translation.z;
  out->assign(r);
}

void Matrix4::compose_euler(const Vector3& angles, const Vector3& scale,
                            const Vector3& translation) {
  Matrix4 rotation;
  rotation.set_rotation_euler(angles.x, angles.y, angles.z);
  compose(this, rotation, scale, translation);
}

void Matrix4::compose_quaternion(const Quaternion& q, const Vector3& scale,
                                 const Vector3& translation) {
  Matrix4 rotation;
  quaternion_to_matrix(q, &rotation);
  compose(this, rotation, scale, translation);
}

// Expects a unit quaternion, since nothing is normalised here; another length distorts the result,
// though all zeros gives the identity. With z = w = 0.7071, zz and zw are both about 1, so row 0
// becomes (0, 1, 0), the same sense as a positive az in set_rotation_euler.
Matrix4* quaternion_to_matrix(const Quaternion& q, Matrix4* out) {
  const float xx = q.x * q.x * 2.0f, yy = q.y * q.y * 2.0f, zz = q.z * q.z * 2.0f;
  const float xy = q.x * q.y * 2.0f, xz = q.x * q.z * 2.0f, yz = q.y * q.z * 2.0f;
  const float xw = q.x * q.w * 2.0f, yw = q.y * q.w * 2.0f, zw = q.z * q.w * 2.0f;
  Matrix4 r;
  r.set(1.0f - yy - zz, xy + zw, xz - yw, 0.0f,
        xy - zw, 1.0f - xx - zz, yz + xw, 0.0f,
        xz + yw, yz - xw, 1.0f - xx - yy, 0.0f,
        0.0f, 0.0f, 0.0f, 1.0f);
  out->assign(r);
  return out;
}
