// The flat grid in the XZ plane, open at its border, its faces facing +Y.
#include "modeling/face_corners.h"
#include "scene/geometry.h"

void Geometry::make_grid(uint32_t n) {
  const uint32_t row = n + 1;
  init(row * row, 2 * n * n);
  // Coordinates are running sums from -1; with n = 0 the step is never added.
  const float step = 2.0f / static_cast<float>(n);
  float x = -1.0f;
  for (uint32_t i = 0; i <= n; ++i, x += step) {
    float z = -1.0f;
    for (uint32_t j = 0; j <= n; ++j, z += step) vertices[i * row + j].position = Vector3(x, 0.0f, z);
  }
  GeometryFace* f = faces;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      GeometryVertex* v00 = &vertices[i * row + j];
      GeometryVertex* v01 = v00 + 1;
      GeometryVertex* v10 = v00 + row;
      GeometryVertex* v11 = v10 + 1;
      set_corners(*f++, v00, v01, v10);
      set_corners(*f++, v10, v01, v11);
    }
  }
}
