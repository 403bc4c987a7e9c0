// Axis-aligned box: minimum corner, then maximum corner.
#pragma once

#include "math/vector3.h"

struct Box {
  Vector3 min;
  Vector3 max;

  Box* clear();
  // Eight corners: the y0 face as (x0,z0), (x0,z1), (x1,z1), (x1,z0), then the y1 face alike.
  Vector3* corners(Vector3* out) const;
};
static_assert(sizeof(Box) == 24);
