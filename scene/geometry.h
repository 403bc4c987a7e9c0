// The editable triangle mesh: vertices, faces with smoothing groups and submesh numbers,
// and up to 32 submeshes. Generators build it, modifiers change it, the scene loader
// splits it into submeshes and copies it for baked scenes, and it draws itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/box.h"
#include "math/matrix4.h"
#include "math/vector3.h"
#include "scene/geometry_face.h"
#include "scene/geometry_vertex.h"
#include "scene/submesh.h"
#include "scene/vertex_adjacency.h"

struct FaceLight;
struct Bitmap;
struct RenderContext;

constexpr uint32_t SUBMESH_CAPACITY = 32;

struct Geometry {
  GeometryFace* faces;
  // One per face; only the instance copies of a baked scene have them.
  FaceLight* face_lights;
  GeometryVertex* vertices;
  // One per vertex; nullptr until built.
  VertexAdjacency* adjacency;
  uint32_t vertex_count;
  uint32_t face_count;
  // The bounds that culling tests.
  Box cull_box;
  // A mesh's local transform; the world transform of an instance copy.
  Matrix4 matrix;
  Vector3 bounds_min;
  Vector3 bounds_max;
  Vector3 centroid;
  Submesh submeshes[SUBMESH_CAPACITY];
  // From 1 after init.
  uint32_t submesh_count;
  // For an instance copy, the mesh geometry it was copied from.
  Geometry* source;

  // Zero-filled vertex and face arrays on an empty geometry (earlier arrays are not freed).
  void init(uint32_t vertex_count, uint32_t face_count);

  // Topology: neighbour links across edges (matched by vertex identity) and the
  // per-vertex adjacency, which replaces and frees the previous array.
  void build_adjacency();
  void build_edge_adjacency();
  void build_vertex_adjacency();

  // Bounds, centroid and culling box of all vertices; unchanged without vertices.
  void compute_bounds();
  // Bounds and centroid of one submesh's corners; unchanged without selected faces.
  void compute_submesh_bounds(uint32_t index);
  // Each vertex's normal from the faces of its adjacency record (which must be current).
  void compute_vertex_normals();

  // Submesh assignment of the loader: the faces whose three corners lie inside the box
  // (bounds included), or every face; the submesh count grows to index + 1.
  void assign_submesh_in_box(uint32_t index, const Vector3& centre, const Vector3& half_size);
  void assign_submesh_all(uint32_t index);
  // An instance copy for a baked scene: shares this geometry's arrays, lists, index buffers
  // and streams; owns its matrix, a zero-filled FaceLight per face and per submesh a colour
  // stream and declaration.
  void clone_into(Geometry* destination);

  // Face and output-vertex lists, bounds, then the streams of every submesh (once, at load).
  void build_buffers();
  // Per submesh: a face list ordered by smoothing group and the output vertex list, in
  // which a vertex appears once per group that uses it.
  void build_submesh_index_lists();
  // Recomputes each submesh's bounds and refills its streams (creating any it lacks).
  void refresh_buffers(uint32_t flags);

  // Culling and drawing (scene/geometry_render.cpp) sample the scene's light grid: they
  // belong to the scene above the geometry, and the operators and the baker never call them.
  // False when all eight corners of the culling box lie beyond one and the same clip plane.
  bool is_visible(RenderContext* ctx, const Matrix4& world) const;
  // Draws every submesh that has faces, unless culled.
  void render(RenderContext* ctx, const Matrix4& world, bool cull);

  // Built and changed by the mesh operators (modeling/).
  void make_box(uint32_t segments, float top_scale_x, float top_scale_z);
  void make_sphere(uint32_t segments);
  void make_cylinder(uint32_t segments, float bottom_radius, float top_radius, float height);
  void make_grid(uint32_t segments);
  void make_torus(uint32_t ring_segments, float minor_radius, float major_radius, uint32_t major_segments);
  void smooth(uint32_t iterations);
  void subdivide();
  void assign_smoothing_groups(float angle);
  void set_smoothing_group(int32_t group);
  void soft_transform(const Vector3& centre, float radius, const Matrix4& m);
  void bend(const Vector3& a, const Vector3& b, float angle, uint32_t mode);
  void displace_by_image(const Bitmap* image, uint32_t uv_mode, float u_scale, float v_scale, float amount,
                         const Vector3& axis_scale);
  void lattice_deform(const Vector3& centre, const Vector3& rotation, const Vector3& half_size,
                      const Vector3* corners);
  void flip_faces();
  void extrude_in_box(const Vector3& centre, const Vector3& half_size, const Vector3& direction, uint32_t segments,
                      float cap_scale_x, float cap_scale_y, float tilt_x, float tilt_y);
  void extrude_scattered(const Vector3& centre, float radius, const Vector3& reference_point, float height,
                         uint32_t segments, uint32_t every_nth);
  // Steps of the modifiers above.
  void smoothed_position(const GeometryVertex& vertex, const VertexAdjacency& adjacency, Vector3& out) const;
  void remap_face_vertices(GeometryVertex* new_vertices);
  void split_faces();
  void flood_smoothing_group(GeometryFace* face, float threshold);
  void detach_faces(GeometryFace* const* selection, uint32_t count, uint64_t face_room, uint64_t vertex_room);
  void extrude_faces(GeometryFace* const* selection, uint32_t count, const Vector3& direction, float cap_scale_x,
                     float cap_scale_y, uint32_t segments, float tilt_x, float tilt_y);
};

static_assert(offsetof(Geometry, vertex_count) == 32 && offsetof(Geometry, cull_box) == 40 &&
              offsetof(Geometry, matrix) == 64 && offsetof(Geometry, bounds_min) == 128 &&
              offsetof(Geometry, submeshes) == 168);

// Bits 0x01 x < -w, 0x02 x > w, 0x04 y < -w, 0x08 y > w, 0x10 z < -w, 0x20 z > w of a
// clip-space point; a comparison with a NaN sets no bit.
uint32_t clip_outcode(const Vector4& p);

// A zero-filled heap block of `count` elements of `size` bytes for geometry arrays
// (nullptr for a count of 0); one that no heap block can hold ends the load with a message.
void* geometry_block(uint64_t count, uint64_t size);
