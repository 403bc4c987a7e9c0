// Neighbour links across edges and the per-vertex adjacency.
#include <algorithm>
#include <cstdint>

#include "services/memory_handler.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

namespace {

// Scratch of the edge matching: the edge's two corners ordered by address.
struct EdgeRecord {
  // Ordering the corners gives an edge the same key from both sides, whether a face runs it from A
  // to B or from B to A.
  GeometryVertex* lower;
  GeometryVertex* higher;
  GeometryFace* face;
  uint32_t edge;
};

}  // namespace

// Ascending by lower corner, then by higher corner, both as unsigned addresses.
static int compare_edges(const EdgeRecord* a, const EdgeRecord* b) {
  // Compared as integers because C++ does not define an order for pointers to unrelated objects.
  const uintptr_t al = reinterpret_cast<uintptr_t>(a->lower), bl = reinterpret_cast<uintptr_t>(b->lower);
  if (al != bl) return al < bl ? -1 : 1;
  const uintptr_t ah = reinterpret_cast<uintptr_t>(a->higher), bh = reinterpret_cast<uintptr_t>(b->higher);
  if (ah != bh) return ah < bh ? -1 : 1;
  return 0;
}

// Both passes work from the faces' corners, and neither needs the other's result.
void Geometry::build_adjacency() {
  build_edge_adjacency();
  build_vertex_adjacency();
}

// Writes three records per face, sorts them so that records of one edge become adjacent, then
// links them in pairs. Each edge slot is written, so old links do not survive.
void Geometry::build_edge_adjacency() {
  if (face_count == 0) return;
  // In 32 bits, 1,431,655,766 faces would wrap to 2 records.
  const uint64_t record_count = uint64_t{face_count} * 3;
  // Scratch in the arena, or a heap block for a mesh too large for it.
  Scratch scratch;
  EdgeRecord* records = scratch.take<EdgeRecord>(record_count);

  EdgeRecord* r = records;
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryFace& face = faces[f];
    for (uint32_t k = 0; k < 3; ++k) {
      GeometryVertex* a = face.corners[k];
      GeometryVertex* b = face.corners[(k + 1) % 3];
      const bool a_lower = reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
      *r++ = EdgeRecord{a_lower ? a : b, a_lower ? b : a, &face, k};
    }
  }
  std::sort(records, records + record_count,
            [](const EdgeRecord& a, const EdgeRecord& b) { return compare_edges(&a, &b) < 0; });

  for (uint64_t i = 0; i < record_count;) {
    EdgeRecord& e = records[i];
    // Pairs are taken two at a time: with three faces on one edge, two are linked to each other
    // and the third is left open.
    if (i + 1 < record_count && compare_edges(&e, &records[i + 1]) == 0) {
      EdgeRecord& o = records[i + 1];
      e.face->neighbours[e.edge] = o.face;
      o.face->neighbours[o.edge] = e.face;
      i += 2;
    } else {
      e.face->neighbours[e.edge] = nullptr;
      i += 1;
    }
  }
}

void Geometry::build_vertex_adjacency() {
  mem_free(adjacency);
  adjacency = static_cast<VertexAdjacency*>(geometry_block(vertex_count, sizeof(VertexAdjacency)));
  // The block starts zero-filled, so only the vertex link needs setting before faces are counted
  // in.
  for (uint32_t i = 0; i < vertex_count; ++i) adjacency[i].vertex = &vertices[i];
  for (uint32_t f = 0; f < face_count; ++f) {
    GeometryFace* face = &faces[f];
    VertexAdjacency* corner[3];
    // The pointer difference is the vertex's index, so corners must point into this geometry's own
    // vertex array.
    for (uint32_t k = 0; k < 3; ++k) corner[k] = &adjacency[face->corners[k] - vertices];
    for (uint32_t k = 0; k < 3; ++k) {
      VertexAdjacency* r = corner[k];
      // Faces past the limit are not recorded, and compute_vertex_normals then leaves them out of
      // its sum; their corners are still offered as neighbours.
      if (r->face_count < ADJACENCY_LIMIT) r->faces[r->face_count++] = face;
      r->add_neighbour(corner[(k + 1) % 3]);
      r->add_neighbour(corner[(k + 2) % 3]);
    }
  }
}
