// The per-submesh face and output-vertex lists and the streams built from them.
#include <algorithm>

#include "scene/geometry.h"

// The larger group (unsigned) first, so faces without group lead.
static int compare_faces_by_group(const GeometryFace* const* a, const GeometryFace* const* b) {
  const uint32_t ga = (*a)->smoothing_group, gb = (*b)->smoothing_group;
  return ga > gb ? -1 : ga < gb ? 1 : 0;
}

void Geometry::build_submesh_index_lists() {
  // Each list is allocated at its exact length, filled in one pass over the faces.
  uint32_t counts[SUBMESH_CAPACITY] = {};
  for (uint32_t f = 0; f < face_count; ++f) {
    if (faces[f].submesh < submesh_count) ++counts[faces[f].submesh];
  }
  for (uint32_t s = 0; s < submesh_count; ++s) {
    Submesh& sub = submeshes[s];
    sub.faces = static_cast<GeometryFace**>(geometry_block(counts[s], sizeof(GeometryFace*)));
    sub.face_count = 0;
  }
  for (uint32_t f = 0; f < face_count; ++f) {
    const uint32_t s = faces[f].submesh;
    if (s < submesh_count) submeshes[s].faces[submeshes[s].face_count++] = &faces[f];
  }

  // Between runs of one group every output index is -1; a run resets only the vertices it
  // listed, which costs the same as listing them.
  for (uint32_t i = 0; i < vertex_count; ++i) vertices[i].output_index = -1;
  for (uint32_t s = 0; s < submesh_count; ++s) {
    Submesh& sub = submeshes[s];
    std::stable_sort(sub.faces, sub.faces + sub.face_count, [](const GeometryFace* a, const GeometryFace* b) {
      return compare_faces_by_group(&a, &b) < 0;
    });
    sub.output_vertices = static_cast<GeometryVertex**>(geometry_block(uint64_t{sub.face_count} * 3, sizeof(GeometryVertex*)));
    uint32_t listed = 0;
    uint32_t run_start = 0;
    auto end_run = [&] {
      for (uint32_t i = run_start; i < listed; ++i) sub.output_vertices[i]->output_index = -1;
      run_start = listed;
    };
    for (uint32_t f = 0; f < sub.face_count; ++f) {
      GeometryFace* face = sub.faces[f];
      if (f > 0 && face->smoothing_group != sub.faces[f - 1]->smoothing_group) end_run();
      for (uint32_t k = 0; k < 3; ++k) {
        GeometryVertex* v = face->corners[k];
        if (v->output_index == -1) {
          v->output_index = static_cast<int32_t>(listed);
          sub.output_vertices[listed++] = v;
        }
        face->indices[k] = static_cast<uint32_t>(v->output_index);
      }
    }
    end_run();
    sub.vertex_count = listed;
  }
}

void Geometry::build_buffers() {
  build_submesh_index_lists();
  compute_bounds();
  for (uint32_t i = 0; i < submesh_count; ++i) {
    compute_submesh_bounds(i);
    submeshes[i].create_buffers(this);
  }
}

void Geometry::refresh_buffers(uint32_t flags) {
  for (uint32_t i = 0; i < submesh_count; ++i) {
    compute_submesh_bounds(i);
    Submesh& s = submeshes[i];
    if (!s.render_mesh.index_buffer) {
      s.create_buffers(this);
    } else {
      s.fill_buffers(this, flags);
    }
  }
}
