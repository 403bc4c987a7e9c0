// A part of a geometry drawn with one material as one indexed triangle list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "math/vector3.h"
#include "pack/ref.h"
#include "render/material.h"
#include "render/render_mesh.h"
#include "render/surface.h"
#include "render/texture_base.h"

struct Geometry;
struct GeometryFace;
struct GeometryVertex;

constexpr uint32_t SUBMESH_TEXTURE_COUNT = 5;

// What a stream fill writes.
constexpr uint32_t FILL_UV = 0x01;
// Colours, which use the scratch streams 4 and 5.
constexpr uint32_t FILL_COLOUR = 0x02;
// Lock the scratch streams (and leave them zero).
constexpr uint32_t FILL_SCRATCH = 0x10;
constexpr uint32_t FILL_ALL = FILL_UV | FILL_COLOUR | FILL_SCRATCH;

struct Submesh {
  // The pack's submesh record fills the fields up to the surface.
  // 0: the submesh's bounds take every face of the geometry; otherwise its own faces.
  uint32_t selector;
  uint32_t uv_mode;
  float uv_offset[2];
  float uv_scale[2];
  // The box that picks the submesh's faces at load.
  Vector3 box_centre;
  Vector3 box_half_size;
  Ref<Surface> surface;

  // Into the render context's texture sources 1, 2, 9, 5 and 11 when drawn.
  TextureBase* textures[SUBMESH_TEXTURE_COUNT];
  Material* material;
  // The box that the texture-coordinate mapping works in.
  Vector3 bounds_min;
  Vector3 bounds_max;
  Vector3 centroid;
  // The index buffer, the six vertex streams and their declaration.
  RenderMesh render_mesh;
  // Entry k feeds element k of every vertex stream.
  GeometryVertex** output_vertices;
  // In draw order: faces without a smoothing group first, then groups descending.
  GeometryFace** faces;
  uint32_t face_count;
  uint32_t vertex_count;

  // Back to the state a new geometry gives it; the box, surface and bounds stay.
  void init();
  // The index buffer and six streams, filled; nothing for a submesh without faces.
  void create_buffers(Geometry* geometry);
  // Rewrites the streams from the geometry (the index buffer stays).
  void fill_buffers(Geometry* geometry, uint32_t flags);
  // For an instance copy: the source's index buffer and streams, with a colour stream
  // and a declaration of its own.
  void share_buffers(Submesh* source);
};

// The pack's submesh record: nine fields, up to and including the surface.
static_assert(offsetof(Submesh, box_centre) == 24 && offsetof(Submesh, surface) == 48 &&
              offsetof(Submesh, textures) == 56);
