// Face detachment: the faces of a selection are taken out of the face list, to be built
// again by the extrusion step, and the rest move into new arrays with room for what the
// extrusion adds.
#include <cstring>

#include "modeling/extrusion.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

ExtrusionRoom extrusion_room(const Geometry& g, uint32_t selected, uint32_t segments) {
  // Each selected face adds at most three chains of `segments` vertices (or cap copies)
  // and, in place of itself, a cap face and two wall faces per segment of each edge.
  const uint64_t per_face = uint64_t{selected} * segments;
  return ExtrusionRoom{g.face_count + 6 * per_face, g.vertex_count + 3 * per_face};
}

void Geometry::detach_faces(GeometryFace* const* selection, uint32_t count, uint64_t face_room,
                            uint64_t vertex_room) {
  GeometryFace* kept = static_cast<GeometryFace*>(geometry_block(face_room, sizeof(GeometryFace)));
  GeometryVertex* moved = static_cast<GeometryVertex*>(geometry_block(vertex_room, sizeof(GeometryVertex)));
  if (vertex_count > 0) std::memcpy(moved, vertices, uint64_t{vertex_count} * sizeof(GeometryVertex));

  Scratch scratch;
  uint8_t* chosen = scratch.take_zeroed<uint8_t>(face_count);
  for (uint32_t i = 0; i < count; ++i) chosen[selection[i] - faces] = 1;

  // A selected face stays in the old array, which the caller frees after the extrusion,
  // with its corners pointed at the new vertices; the others are copied, corners only.
  uint32_t kept_count = 0;
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryFace& face = faces[f];
    for (GeometryVertex*& c : face.corners) c = moved + (c - vertices);
    if (chosen[f]) continue;
    GeometryFace& copy = kept[kept_count++];
    std::memcpy(copy.corners, face.corners, sizeof face.corners);
    copy.smoothing_group = NO_SMOOTHING_GROUP;
  }
  faces = kept;
  vertices = moved;
  face_count = kept_count;
}
