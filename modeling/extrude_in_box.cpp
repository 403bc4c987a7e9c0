// Extrusion of every face inside a box, as one connected piece.
#include "services/memory_handler.h"
#include "modeling/extrusion.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

namespace {

// Bounds included; a coordinate that is not a number is outside.
bool inside(const Vector3& p, const Vector3& lo, const Vector3& hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

}  // namespace

void Geometry::extrude_in_box(const Vector3& centre, const Vector3& half, const Vector3& direction, uint32_t segments,
                              float cap_scale_x, float cap_scale_y, float tilt_x, float tilt_y) {
  segments = extrusion_segments(segments);
  const Vector3 lo(centre.x - half.x, centre.y - half.y, centre.z - half.z);
  const Vector3 hi(centre.x + half.x, centre.y + half.y, centre.z + half.z);
  Scratch scratch;
  GeometryFace** selection = scratch.take<GeometryFace*>(face_count);
  uint32_t selected = 0;
  for (uint32_t f = 0; f < face_count; ++f) {
    const GeometryFace& face = faces[f];
    if (inside(face.corners[0]->position, lo, hi) && inside(face.corners[1]->position, lo, hi) &&
        inside(face.corners[2]->position, lo, hi)) {
      selection[selected++] = &faces[f];
    }
  }
  if (selected == 0) return;

  GeometryFace* old_faces = faces;
  GeometryVertex* old_vertices = vertices;
  const ExtrusionRoom room = extrusion_room(*this, selected, segments);
  detach_faces(selection, selected, room.faces, room.vertices);
  extrude_faces(selection, selected, direction, cap_scale_x, cap_scale_y, segments, tilt_x, tilt_y);
  mem_free(old_faces);
  mem_free(old_vertices);
  build_edge_adjacency();
  build_vertex_adjacency();
}
