// Flip: every face's winding, and so its normal, reversed.
#include "scene/geometry.h"

void Geometry::flip_faces() {
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryVertex** c = faces[f].corners;
    GeometryVertex* first = c[0];
    c[0] = c[2];
    c[2] = first;
  }
  build_edge_adjacency();
  build_vertex_adjacency();
}
