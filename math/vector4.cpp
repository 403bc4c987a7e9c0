/*
 * Multiplies or adds four-component vectors, overwriting the left operand.
 */
#include "math/vector4.h"

void Vector4::multiply(const Vector4& b) {
  x *= b.x;
  y *= b.y;
  z *= b.z;
  w *= b.w;
}

void float4_add(Vector4* a, const Vector4& b) {
  a->x += b.x;
  a->y += b.y;
  a->z += b.z;
  a->w += b.w;
}
