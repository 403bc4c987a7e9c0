// Subdivision of every triangle into four at its edge midpoints. Old vertices stay where
// they are; a following smooth rounds the surface.
#include <cstring>
#include <initializer_list>

#include "services/memory_handler.h"
#include "modeling/face_corners.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

namespace {

// The midpoint on edge j of `face` is the neighbour's when the neighbour was split first
// and holds the face in one of its slots; otherwise the edge gets a vertex of its own
// (always so across an open edge).
const GeometryFace* midpoint_owner(const GeometryFace& face, uint32_t j, int32_t* slot) {
  const GeometryFace* nb = face.neighbours[j];
  if (!nb || !nb->split) return nullptr;
  *slot = nb->neighbour_index(&face);
  return *slot >= 0 ? nb : nullptr;
}

// The influences of a, then those of b, each weight halved, as many as the vertex holds.
void blend_influences(GeometryVertex& m, const GeometryVertex& a, const GeometryVertex& b) {
  for (const GeometryVertex* end : {&a, &b}) {
    const uint32_t n = end->influence_count < VERTEX_INFLUENCE_CAPACITY ? end->influence_count
                                                                       : VERTEX_INFLUENCE_CAPACITY;
    for (uint32_t i = 0; i < n && m.influence_count < VERTEX_INFLUENCE_CAPACITY; ++i) {
      m.influence_ids[m.influence_count] = end->influence_ids[i];
      m.influence_weights[m.influence_count] = end->influence_weights[i] * 0.5f;
      ++m.influence_count;
    }
  }
}

}  // namespace

void Geometry::remap_face_vertices(GeometryVertex* new_vertices) {
  for (uint32_t f = 0; f < face_count; ++f) {
    for (GeometryVertex*& c : faces[f].corners) c = new_vertices + (c - vertices);
  }
}

void Geometry::split_faces() {
  GeometryFace* split = static_cast<GeometryFace*>(geometry_block(uint64_t{face_count} * 4, sizeof(GeometryFace)));
  GeometryFace* out = split;
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryVertex* const* c = faces[f].corners;
    GeometryVertex* const* m = faces[f].midpoints;
    set_corners(out[0], m[0], c[1], m[1]);
    set_corners(out[1], m[0], m[1], m[2]);
    set_corners(out[2], m[2], m[1], c[2]);
    set_corners(out[3], c[0], m[0], m[2]);
    for (int k = 0; k < 4; ++k) out[k].smoothing_group = NO_SMOOTHING_GROUP;
    out += 4;
  }
  mem_free(faces);
  faces = split;
  face_count *= 4;
}

void Geometry::subdivide() {
  // Count the midpoints first, by the same rule as the split below, so that the new
  // vertex array is sized from the mesh's real edges (open or not, of any genus).
  Scratch scratch;
  uint8_t* was_split = scratch.take<uint8_t>(face_count);
  uint64_t midpoint_count = 0;
  for (uint32_t f = 0; f < face_count; ++f) {
    was_split[f] = faces[f].split;
    int32_t slot;
    for (uint32_t j = 0; j < 3; ++j) midpoint_count += midpoint_owner(faces[f], j, &slot) ? 0 : 1;
    faces[f].split = 1;
  }
  for (uint32_t f = 0; f < face_count; ++f) faces[f].split = was_split[f];

  GeometryVertex* grown =
      static_cast<GeometryVertex*>(geometry_block(vertex_count + midpoint_count, sizeof(GeometryVertex)));
  if (vertex_count > 0) std::memcpy(grown, vertices, uint64_t{vertex_count} * sizeof(GeometryVertex));
  remap_face_vertices(grown);
  mem_free(vertices);
  vertices = grown;

  GeometryVertex* next = vertices + vertex_count;
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryFace& face = faces[f];
    for (uint32_t j = 0; j < 3; ++j) {
      int32_t slot;
      if (const GeometryFace* owner = midpoint_owner(face, j, &slot)) {
        face.midpoints[j] = owner->midpoints[slot];
        continue;
      }
      const GeometryVertex& a = *face.corners[j];
      const GeometryVertex& b = *face.corners[(j + 1) % 3];
      GeometryVertex& m = *next++;
      m.position = Vector3((a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f,
                           (a.position.z + b.position.z) * 0.5f);
      blend_influences(m, a, b);
      face.midpoints[j] = &m;
    }
    face.split = 1;
  }
  vertex_count = static_cast<uint32_t>(next - vertices);

  split_faces();
  build_edge_adjacency();
  build_vertex_adjacency();
}
