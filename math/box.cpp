/*
 * Collapses a box to a point at the origin, or expands its two extremes into corners.
 */
#include "math/box.h"

Box* Box::clear() {
  min = Vector3(0.0f, 0.0f, 0.0f);
  max = Vector3(0.0f, 0.0f, 0.0f);
  return this;
}

// out needs room for eight vectors; entry i + 4 is entry i moved to y1.
Vector3* Box::corners(Vector3* out) const {
  const float x0 = min.x, y0 = min.y, z0 = min.z;
  const float x1 = max.x, y1 = max.y, z1 = max.z;
  out[0] = Vector3(x0, y0, z0);
  out[1] = Vector3(x0, y0, z1);
  out[2] = Vector3(x1, y0, z1);
  out[3] = Vector3(x1, y0, z0);
  out[4] = Vector3(x0, y1, z0);
  out[5] = Vector3(x0, y1, z1);
  out[6] = Vector3(x1, y1, z1);
  out[7] = Vector3(x1, y1, z0);
  return out;
}
