/*
 * Builds and rewrites the GPU buffers of one submesh. create_buffers makes six vertex streams, has
 * fill_buffers write them and then copies the face indices; share_buffers borrows an existing set
 * for an instance copy and makes only the colour stream anew. fill_buffers can run again later on
 * the same streams. Colour fills use streams 4 and 5 as accumulators, so each completed fill that
 * locks them must hand them back zeroed.
 */
#include "scene/submesh.h"

#include <d3d9.h>

#include <algorithm>
#include <new>

#include "services/memory_handler.h"
#include "math/float_to_int.h"
#include "render/index_buffer.h"
#include "render/vertex_buffer.h"
#include "scene/face_light.h"
#include "scene/geometry.h"
#include "scene/texture_mapping.h"

namespace {

struct StreamFormat {
  uint32_t stride;
  uint32_t fvf;
};
// Position, normal, colour, texture coordinates 0, and the fill's colour sums and face counts
// (as texture coordinates 1 and 2).
constexpr StreamFormat kStreams[6] = {
    {12, D3DFVF_XYZ}, {12, D3DFVF_NORMAL}, {4, D3DFVF_DIFFUSE}, {8, D3DFVF_TEX1},
    {12, D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)}, {12, D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)},
};
constexpr uint32_t kStreamCount = 6;

// Null when the block cannot be allocated; lock_whole passes that null on, and fill_buffers then
// writes nothing. The managed pool lets the contents outlast a device reset without a refill.
VertexBuffer* new_stream(uint32_t vertex_count, uint32_t stream) {
  void* block = mem_alloc_aligned(sizeof(VertexBuffer), 16);
  if (!block) return nullptr;
  VertexBuffer* buffer = new (block) VertexBuffer();
  buffer->create(vertex_count, kStreams[stream].stride, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY, kStreams[stream].fvf);
  return buffer;
}

void* lock_whole(VertexBuffer* stream) { return stream ? stream->lock(0, 0, 0) : nullptr; }

uint32_t colour_channel(float sum, float scale) {
  return static_cast<uint32_t>(float_to_int(std::min(255.0f, scale * sum))) & 0xFFu;
}

}  // namespace

void Submesh::init() {
  uv_mode = UV_PLANAR_NORMAL_AXIS;
  uv_offset[0] = uv_offset[1] = 0.0f;
  uv_scale[0] = uv_scale[1] = 1.0f;
  selector = 0;
  for (TextureBase*& t : textures) t = nullptr;
  material = nullptr;
  render_mesh = RenderMesh();
  output_vertices = nullptr;
  faces = nullptr;
  face_count = 0;
  vertex_count = 0;
}

void Submesh::create_buffers(Geometry* geometry) {
  if (face_count == 0 || vertex_count == 0) return;
  render_mesh.init(3 * face_count);
  for (uint32_t i = 0; i < kStreamCount; ++i) {
    render_mesh.streams[i] = new_stream(vertex_count, i);
    render_mesh.owned[i] = 1;
  }
  render_mesh.stream_count = kStreamCount;
  fill_buffers(geometry, FILL_ALL);

  IndexBuffer* ib = render_mesh.index_buffer;
  uint32_t* indices = ib ? static_cast<uint32_t*>(ib->lock(0, 0, 0)) : nullptr;
  if (!indices) return;
  for (uint32_t f = 0; f < face_count; ++f) {
    // Face indices count within output_vertices, not within the geometry's vertices, so they go
    // into the buffer unchanged and must stay below vertex_count.
    for (uint32_t k = 0; k < 3; ++k) *indices++ = faces[f]->indices[k];
  }
  ib->unlock();
}

// face_count and vertex_count must already be set on the copy, and its vertices must match the
// source's in number and order, as its colours are drawn with the source's indices.
void Submesh::share_buffers(Submesh* source) {
  if (face_count == 0 || vertex_count == 0) return;
  render_mesh.reset();
  const RenderMesh& from = source->render_mesh;
  render_mesh.index_buffer = from.index_buffer;
  for (uint32_t i = 0; i < from.stream_count; ++i) {
    render_mesh.streams[i] = from.streams[i];
    // Not owned: the source must keep these streams alive for as long as the copy uses them.
    render_mesh.owned[i] = 0;
  }
  // Colours are the instance's own; the refresh that ends the bake writes them.
  render_mesh.streams[STREAM_COLOUR] = new_stream(vertex_count, STREAM_COLOUR);
  render_mesh.owned[STREAM_COLOUR] = 1;
  render_mesh.stream_count = from.stream_count;
}

// Works in two passes: the faces add their normals and light to their corners, then each vertex
// turns the sums into final values. Positions and normals are rewritten whatever the flags say; on
// an instance copy these are the source's streams.
void Submesh::fill_buffers(Geometry* geometry, uint32_t flags) {
  // A submesh without a material has nothing to ask for.
  const uint32_t m = material ? material->flags : 0;
  const bool colour = flags & FILL_COLOUR;
  const bool scratch = flags & (FILL_COLOUR | FILL_SCRATCH);
  const bool uv = flags & FILL_UV;
  const bool face_light = (m & MATERIAL_FACE_LIGHT) && colour;

  VertexBuffer** streams = render_mesh.streams;
  // Streams that were not asked for stay null here, which the face pass tests before it writes a
  // colour.
  void* locked[kStreamCount] = {};
  locked[STREAM_POSITION] = lock_whole(streams[STREAM_POSITION]);
  locked[STREAM_NORMAL] = lock_whole(streams[STREAM_NORMAL]);
  if (colour) locked[STREAM_COLOUR] = lock_whole(streams[STREAM_COLOUR]);
  if (uv) locked[STREAM_UV0] = lock_whole(streams[STREAM_UV0]);
  if (scratch) {
    locked[STREAM_UVW1] = lock_whole(streams[STREAM_UVW1]);
    locked[STREAM_UVW2] = lock_whole(streams[STREAM_UVW2]);
  }
  // A stream that could not be made or locked leaves the submesh as it is.
  const bool complete = locked[STREAM_POSITION] && locked[STREAM_NORMAL] && (!colour || locked[STREAM_COLOUR]) &&
                        (!uv || locked[STREAM_UV0]) && (!scratch || (locked[STREAM_UVW1] && locked[STREAM_UVW2]));
  if (complete) {
    Vector3* positions = static_cast<Vector3*>(locked[STREAM_POSITION]);
    Vector3* normals = static_cast<Vector3*>(locked[STREAM_NORMAL]);
    uint32_t* colours = static_cast<uint32_t*>(locked[STREAM_COLOUR]);
    float(*coordinates)[2] = static_cast<float(*)[2]>(locked[STREAM_UV0]);
    // Streams 4 and 5 start zero and every fill leaves them zero.
    Vector3* sums = static_cast<Vector3*>(locked[STREAM_UVW1]);
    Vector3* counts = static_cast<Vector3*>(locked[STREAM_UVW2]);

    for (uint32_t i = 0; i < vertex_count; ++i) normals[i] = Vector3(0.0f, 0.0f, 0.0f);

    const Vector3 white(1.0f, 1.0f, 1.0f);
    for (uint32_t f = 0; f < face_count; ++f) {
      const GeometryFace* face = faces[f];
      Vector3 n;
      face->normal(n);
      // Group 3 gives 0x03000000. A vertex shared by several faces keeps the alpha of the last one
      // in draw order.
      const uint32_t alpha = (m & MATERIAL_GROUP_IN_ALPHA) ? face->smoothing_group << 24 : 0xFF000000u;
      const Vector3* light = &white;
      Vector3 face_colour;
      if (face_light && geometry->face_lights) {
        // The light is found by the face's place in the geometry's array, so `geometry` must be
        // the one that `faces` points into. Without face lights each face counts as white.
        const Vector4& c = geometry->face_lights[face - geometry->faces].colour;
        face_colour = Vector3(c.x, c.y, c.z);
        light = &face_colour;
      }
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t i = face->indices[k];
        vec3_add(&normals[i], normals[i], n);
        if (colours) colours[i] = alpha;
        if (face_light) {
          vec3_add(&sums[i], sums[i], *light);
          counts[i].x += 1.0f;
        }
      }
    }

    for (uint32_t i = 0; i < vertex_count; ++i) {
      const GeometryVertex* v = output_vertices[i];
      positions[i] = v->position;
      if (m & MATERIAL_OWN_NORMALS) {
        normals[i] = v->normal;
      } else {
        // Must come before the texture coordinates, since generate_uv reads the finished normal.
        // Normalizing the sum gives the smoothed direction across the faces that share this
        // vertex.
        normals[i].normalize();
      }
      if (colour) {
        // The face pass left only the alpha here; the colour bits are added now.
        const uint32_t alpha = colours[i] & 0xFF000000u;
        if (m & MATERIAL_FACE_LIGHT) {
          const float s = 255.0f / counts[i].x;
          colours[i] = alpha | colour_channel(sums[i].x, s) << 16 | colour_channel(sums[i].y, s) << 8 |
                       colour_channel(sums[i].z, s);
        } else {
          colours[i] = alpha | (v->colour & 0x00FFFFFFu);
        }
      }
      if (uv) {
        if (m & MATERIAL_OWN_UV) {
          coordinates[i][0] = v->u;
          coordinates[i][1] = v->v;
        } else {
          // uv_offset and uv_scale play no part in these coordinates. A mode that generate_uv does
          // not know leaves the stream's old values.
          generate_uv(coordinates[i][0], coordinates[i][1], uv_mode, v->position, normals[i], bounds_min, bounds_max,
                      centroid);
        }
      }
      if (scratch) {
        sums[i] = Vector3(0.0f, 0.0f, 0.0f);
        counts[i] = Vector3(0.0f, 0.0f, 0.0f);
      }
    }
  }
  // Also runs after an incomplete lock, so the streams that did lock are released.
  for (uint32_t i = 0; i < kStreamCount; ++i) {
    if (locked[i]) streams[i]->unlock();
  }
}
