// Pointing a face at its three corners.
#pragma once

#include "scene/geometry_face.h"

inline void set_corners(GeometryFace& face, GeometryVertex* c0, GeometryVertex* c1, GeometryVertex* c2) {
  face.corners[0] = c0;
  face.corners[1] = c1;
  face.corners[2] = c2;
}
