// The extrusion step: the detached faces of a selection come back as a cap on moved copies
// of their vertices, joined to the mesh by walls of `segments` rings along the selection's
// boundary edges.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "modeling/extrusion.h"
#include "modeling/face_corners.h"
#include "modeling/unit_cross.h"
#include "scene/geometry.h"
#include "scene/scratch.h"

namespace {

uint64_t pointer_hash(const void* p) { return reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull; }

// Open addressing over 1-based record numbers, for the small lookups of one extrusion.
class RecordSlots {
 public:
  RecordSlots(Scratch& scratch, uint32_t capacity) {
    while (mask_ + 1 < 2 * uint64_t{capacity}) {
      mask_ = mask_ * 2 + 1;
      --shift_;
    }
    slots_ = scratch.take_zeroed<uint32_t>(mask_ + 1);
  }
  // The slot that holds the record `is_key` accepts, or the empty slot where it belongs.
  // The hash's top bits choose the first slot.
  template <typename IsKey>
  uint32_t& find(uint64_t hash, IsKey is_key) {
    for (uint64_t i = hash >> shift_;; i = (i + 1) & mask_) {
      if (slots_[i] == 0 || is_key(slots_[i] - 1)) return slots_[i];
    }
  }

 private:
  uint32_t* slots_;
  uint64_t mask_ = 15;
  int shift_ = 60;
};

// Per vertex that a selected face uses: its cap copy and the first of its chain of
// segment copies, in the order the vertices were met.
struct SelectionVertex {
  GeometryVertex* vertex;
  GeometryVertex* cap;
  GeometryVertex* chain;
};

class SelectionVertices {
 public:
  SelectionVertices(Scratch& scratch, uint32_t capacity)
      : records_(scratch.take<SelectionVertex>(capacity)), slots_(scratch, capacity) {}

  SelectionVertex& operator[](GeometryVertex* v) {
    uint32_t& slot = slots_.find(pointer_hash(v), [&](uint32_t r) { return records_[r].vertex == v; });
    if (slot == 0) {
      records_[count_] = SelectionVertex{v, nullptr, nullptr};
      slot = ++count_;
    }
    return records_[slot - 1];
  }
  SelectionVertex* begin() const { return records_; }
  SelectionVertex* end() const { return records_ + count_; }

 private:
  SelectionVertex* records_;
  RecordSlots slots_;
  uint32_t count_ = 0;
};

// An edge of the selection in the direction of the face that met it first; shares counts
// the later faces that met it again, so boundary edges keep 0.
struct SelectionEdge {
  GeometryVertex* a;
  GeometryVertex* b;
  uint32_t shares;
};

// The edges of a selection, one record per vertex pair whatever its direction, in the
// order they were first met: the records a scan of the list would give, found through
// a hash table instead.
class SelectionEdges {
 public:
  SelectionEdges(Scratch& scratch, uint32_t capacity)
      : records_(scratch.take<SelectionEdge>(capacity)), slots_(scratch, capacity) {}

  void meet(GeometryVertex* a, GeometryVertex* b) {
    // Either direction of the pair gives the same hash.
    const uint64_t hash = (pointer_hash(a) ^ pointer_hash(b)) * 0xC2B2AE3D27D4EB4Full;
    uint32_t& slot = slots_.find(hash, [&](uint32_t r) {
      const SelectionEdge& e = records_[r];
      return (e.a == a && e.b == b) || (e.a == b && e.b == a);
    });
    if (slot == 0) {
      records_[count_] = SelectionEdge{a, b, 0};
      slot = ++count_;
    } else {
      ++records_[slot - 1].shares;
    }
  }
  SelectionEdge* begin() const { return records_; }
  SelectionEdge* end() const { return records_ + count_; }

 private:
  SelectionEdge* records_;
  RecordSlots slots_;
  uint32_t count_ = 0;
};

// E keeps a point's x and y and tilts its z; F scales x and y.
void tilt_and_scale(float sx, float sy, float tx, float ty, Matrix4* e, Matrix4* f) {
  e->set_rotation_euler(tx, ty, 0.0f);
  for (int i = 0; i < 4; ++i) {
    e->m[i][0] = i == 0 ? 1.0f : 0.0f;
    e->m[i][1] = i == 1 ? 1.0f : 0.0f;
  }
  f->set_identity();
  f->m[0][0] = sx;
  f->m[1][1] = sy;
}

}  // namespace

Vector3 extrude_cap_position(const Vector3& v, const Vector3& dir, const Vector3& c, const Matrix4& r,
                             const Matrix4& s) {
  Vector3 out;
  if (vec3_add(&out, dir, c)->length() < 0.001f) return *vec3_add(&out, v, dir);
  vec3_sub(&out, v, c);
  s.transform_point(&out, out);
  r.transform_point(&out, out);
  vec3_add(&out, out, dir);
  return *vec3_add(&out, out, c);
}

void Geometry::extrude_faces(GeometryFace* const* selection, uint32_t count, const Vector3& dir, float sx, float sy,
                             uint32_t segments, float tx, float ty) {
  if (count == 0) return;
  Scratch scratch;
  SelectionVertices map(scratch, 3 * count);
  SelectionEdges edges(scratch, 3 * count);

  Vector3 centroid_sum(0.0f, 0.0f, 0.0f), normal_sum(0.0f, 0.0f, 0.0f);
  for (uint32_t i = 0; i < count; ++i) {
    const GeometryFace& face = *selection[i];
    Vector3 c, n;
    face.centroid(c);
    face.normal(n);
    vec3_add(&centroid_sum, centroid_sum, c);
    vec3_add(&normal_sum, normal_sum, n);
    for (uint32_t j = 0; j < 3; ++j) {
      GeometryVertex* a = face.corners[j];
      map[a];
      edges.meet(a, face.corners[(j + 1) % 3]);
    }
  }
  const float n_faces = static_cast<float>(count);
  const Vector3 c(centroid_sum.x / n_faces, centroid_sum.y / n_faces, centroid_sum.z / n_faces);
  Vector3 m = normal_sum;
  m.normalize();

  // The selection's frame, and the cap's scale and tilt taken into it.
  Vector3 t1;
  if (vec3_near_equal(Vector3(0.0f, 1.0f, 0.0f), m, 0.0001f)) {
    m.cross(&t1, Vector3(0.0f, 0.0f, -1.0f));
  } else if (vec3_near_equal(Vector3(0.0f, -1.0f, 0.0f), m, 0.0001f)) {
    m.cross(&t1, Vector3(0.0f, 0.0f, 1.0f));
  } else {
    m.cross(&t1, Vector3(0.0f, 1.0f, 0.0f));
  }
  t1.normalize();
  const Vector3 t2 = unit_cross(m, t1);
  Matrix4 d, d_inverse, e, f, r, s;
  d.set_basis(m, t1, t2);
  d_inverse = d;
  d_inverse.invert();
  tilt_and_scale(sx, sy, tx, ty, &e, &f);
  d_inverse.multiply(&r, e)->multiply(&r, d);
  d_inverse.multiply(&s, f)->multiply(&s, d);

  // Chains of segment copies for the boundary vertices, each ending at its cap copy.
  const float per_segment = 1.0f / static_cast<float>(segments);
  for (const SelectionEdge& edge : edges) {
    if (edge.shares != 0) continue;
    for (GeometryVertex* end : {edge.a, edge.b}) {
      SelectionVertex& entry = map[end];
      if (entry.chain) continue;
      const Vector3& v = end->position;
      const Vector3 cap = extrude_cap_position(v, dir, c, r, s);
      const Vector3 step((cap.x - v.x) * per_segment, (cap.y - v.y) * per_segment, (cap.z - v.z) * per_segment);
      entry.chain = &vertices[vertex_count];
      Vector3 p = v;
      for (uint32_t k = 0; k < segments; ++k) vertices[vertex_count++].position = *vec3_add(&p, p, step);
      entry.cap = &vertices[vertex_count - 1];
    }
  }
  // Cap copies of the vertices inside the selection, in vertex order.
  SelectionVertex** inner = scratch.take<SelectionVertex*>(3 * uint64_t{count});
  uint32_t inner_count = 0;
  for (SelectionVertex& entry : map) {
    if (!entry.cap) inner[inner_count++] = &entry;
  }
  std::sort(inner, inner + inner_count, [](const SelectionVertex* a, const SelectionVertex* b) { return a->vertex < b->vertex; });
  for (uint32_t i = 0; i < inner_count; ++i) {
    inner[i]->cap = &vertices[vertex_count++];
    inner[i]->cap->position = extrude_cap_position(inner[i]->vertex->position, dir, c, r, s);
  }

  for (uint32_t i = 0; i < count; ++i) {
    GeometryVertex* const* corner = selection[i]->corners;
    GeometryFace& cap = faces[face_count++];
    set_corners(cap, map[corner[0]].cap, map[corner[1]].cap, map[corner[2]].cap);
    cap.smoothing_group = NO_SMOOTHING_GROUP;
  }
  for (const SelectionEdge& edge : edges) {
    if (edge.shares != 0) continue;
    GeometryVertex* chain_a = map[edge.a].chain;
    GeometryVertex* chain_b = map[edge.b].chain;
    for (uint32_t k = 0; k < segments; ++k) {
      GeometryVertex* a0 = k == 0 ? edge.a : chain_a + (k - 1);
      GeometryVertex* b0 = k == 0 ? edge.b : chain_b + (k - 1);
      GeometryFace& w0 = faces[face_count++];
      set_corners(w0, a0, b0, chain_a + k);
      w0.smoothing_group = NO_SMOOTHING_GROUP;
      GeometryFace& w1 = faces[face_count++];
      set_corners(w1, chain_a + k, b0, chain_b + k);
      w1.smoothing_group = NO_SMOOTHING_GROUP;
    }
  }
}
