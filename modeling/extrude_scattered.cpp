// Scattered extrusion: every n-th face near a centre rises alone along its normal, by an
// amount that falls off with its distance from the centre.
#include "services/memory_handler.h"
#include "modeling/extrusion.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

void Geometry::extrude_scattered(const Vector3& centre, float radius, const Vector3& reference_point, float height,
                                 uint32_t segments, uint32_t every_nth) {
  segments = extrusion_segments(segments);
  // Every 0th face is taken as every face.
  const uint32_t n = every_nth == 0 ? 1 : every_nth;
  Scratch scratch;
  GeometryFace** selection = scratch.take<GeometryFace*>(face_count / n + 1);
  uint32_t selected = 0;
  for (uint32_t f = 0; f < face_count; f += n) {
    Vector3 c, offset;
    faces[f].centroid(c);
    if (vec3_sub(&offset, c, centre)->length() < radius) selection[selected++] = &faces[f];
  }

  // Detaching runs even without a selection, and so resets every smoothing group.
  GeometryFace* old_faces = faces;
  GeometryVertex* old_vertices = vertices;
  const ExtrusionRoom room = extrusion_room(*this, selected, segments);
  detach_faces(selection, selected, room.faces, room.vertices);
  for (uint32_t i = 0; i < selected; ++i) {
    GeometryFace* face = selection[i];
    Vector3 c, offset, normal;
    face->centroid(c);
    const float t = 1.0f - vec3_sub(&offset, c, centre)->length() / radius;
    const float e = (height - vec3_sub(&offset, c, reference_point)->length()) * t;
    face->normal(normal);
    const Vector3 dir(e * normal.x, e * normal.y, e * normal.z);
    extrude_faces(&selection[i], 1, dir, 1.0f, 1.0f, segments, 0.0f, 0.0f);
  }
  mem_free(old_faces);
  mem_free(old_vertices);
  build_edge_adjacency();
  build_vertex_adjacency();
}
