// 4x4 float matrix, row-major (m[i][j] is row i, column j), acting on row vectors:
// a point p becomes (p, 1) * M, so an affine matrix keeps its translation in row 3.
// In A * B, A applies first. Left-handed, as the Direct3D 9 fixed-function pipeline.
// Operations writing through `out` form the result completely first, so out may
// alias an input; they return out for chaining.
#pragma once

#include "math/quaternion.h"
#include "math/vector3.h"
#include "math/vector4.h"

struct Matrix4 {
  float m[4][4];

  void set_identity();
  void assign(const Matrix4& other);
  // Sixteen elements row by row.
  Matrix4* set(float m00, float m01, float m02, float m03,
               float m10, float m11, float m12, float m13,
               float m20, float m21, float m22, float m23,
               float m30, float m31, float m32, float m33);
  // out = this * other.
  Matrix4* multiply(Matrix4* out, const Matrix4& other) const;
  Matrix4* transposed(Matrix4* out) const;
  void scale_all(float s);
  // In place: adjugate times 1 / determinant. A singular matrix gives infinities
  // or NaNs; nothing tests for it.
  void invert();
  // (p, 1) * M without the division by w.
  Vector3* transform_point(Vector3* out, const Vector3& p) const;
  Vector4* transform_vec4(Vector4* out, const Vector4& v) const;

  // These two write only the four elements of the rotated plane (callers start
  // from the identity); their sign is the transpose of set_rotation_euler's factor.
  void set_rotation_x(float a);
  void set_rotation_z(float a);
  // Rx(ax) * Ry(ay) * Rz(az): a point turns about X, then Y, then Z (fixed axes).
  void set_rotation_euler(float ax, float ay, float az);
  // Columns 0, 1, 2 are the x, y and z axes, used as given. Note the order: z first.
  void set_basis(const Vector3& z_axis, const Vector3& x_axis, const Vector3& y_axis);
  // set_basis with row 3 = (-x.eye, -y.eye, -z.eye, 1).
  void set_view(const Vector3& eye, const Vector3& z_axis, const Vector3& x_axis,
                const Vector3& y_axis);
  // Maps view depth near..far onto 0..1; fov is the angle seen across x.
  void set_perspective(float fov, float aspect, float near_plane, float far_plane, float xscale);
  // Scale, then rotate, then translate.
  void compose_euler(const Vector3& angles, const Vector3& scale, const Vector3& translation);
  void compose_quaternion(const Quaternion& q, const Vector3& scale, const Vector3& translation);
};
static_assert(sizeof(Matrix4) == 64);

// Rotation matrix of q, which is not normalised first.
Matrix4* quaternion_to_matrix(const Quaternion& q, Matrix4* out);
