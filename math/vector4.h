// Four-component float vector; as a colour: red, green, blue, alpha.
#pragma once

struct Vector4 {
  float x, y, z, w;

  Vector4() = default;
  Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  // In place, component by component.
  void multiply(const Vector4& b);
};
static_assert(sizeof(Vector4) == 16);

// In place on a: a += b, component by component.
void float4_add(Vector4* a, const Vector4& b);
