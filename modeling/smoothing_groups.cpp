// Smoothing groups: regions of faces whose normals differ by less than an angle across
// their shared edges, or one group for all.
#include <cmath>

#include "scene/geometry.h"
#include "scene/scratch.h"

void Geometry::set_smoothing_group(int32_t group) {
  for (uint32_t f = 0; f < face_count; ++f) faces[f].smoothing_group = static_cast<uint32_t>(group);
}

void Geometry::assign_smoothing_groups(float angle) {
  for (uint32_t f = 0; f < face_count; ++f) faces[f].smoothing_group = NO_SMOOTHING_GROUP;
  // The cosine is taken in double and rounded once.
  const float threshold = static_cast<float>(std::cos(static_cast<double>(angle)));
  uint32_t group = 0;
  for (uint32_t f = 0; f < face_count; ++f) {
    if (faces[f].smoothing_group != NO_SMOOTHING_GROUP) continue;
    faces[f].smoothing_group = group++;
    if (angle > 0.0001f) flood_smoothing_group(&faces[f], threshold);
  }
}

void Geometry::flood_smoothing_group(GeometryFace* seed, float threshold) {
  // Depth first with a stack of its own: a region can hold every face of the mesh. The
  // link test is symmetric, so the regions do not depend on the order of the walk.
  Scratch scratch;
  GeometryFace** stack = scratch.take<GeometryFace*>(face_count);
  uint32_t depth = 0;
  stack[depth++] = seed;
  while (depth > 0) {
    GeometryFace* face = stack[--depth];
    Vector3 n;
    face->normal(n);
    for (GeometryFace* nb : face->neighbours) {
      if (!nb || nb->smoothing_group != NO_SMOOTHING_GROUP) continue;
      Vector3 m;
      nb->normal(m);
      if (vec3_dot(n, m) > threshold) {
        nb->smoothing_group = face->smoothing_group;
        stack[depth++] = nb;
      }
    }
  }
}
