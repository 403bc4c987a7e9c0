// The device side of a submesh: up to eight separate vertex streams, a 32-bit index buffer,
// a declaration with one element per stream, and four texture references.
#pragma once

#include <cstdint>

#include "math/matrix4.h"
#include "math/vector4.h"

class TextureBase;
struct IndexBuffer;
struct Material;
struct RenderContext;
struct VertexBuffer;
struct IDirect3DVertexDeclaration9;

constexpr uint32_t RENDER_MESH_STREAM_CAPACITY = 8;
constexpr uint32_t RENDER_MESH_TEXTURE_COUNT = 4;

// Streams 0 to 5 of every render mesh: position, normal, colour and three coordinate sets.
enum RenderMeshStream : uint32_t {
  STREAM_POSITION,
  STREAM_NORMAL,
  STREAM_COLOUR,
  STREAM_UV0,
  STREAM_UVW1,
  STREAM_UVW2,
};

struct RenderMesh {
  IndexBuffer* index_buffer;  // none: the mesh draws nothing
  // Copied into the context's texture sources 1, 2, 9 and 6 by each draw.
  TextureBase* textures[RENDER_MESH_TEXTURE_COUNT];
  Vector4 texture_coordinates;  // scale u, scale v, offset u, offset v
  VertexBuffer* streams[RENDER_MESH_STREAM_CAPACITY];
  uint8_t owned[RENDER_MESH_STREAM_CAPACITY];  // 1: made for this mesh, 0: shared
  uint32_t stream_count;
  IDirect3DVertexDeclaration9* declaration;

  RenderMesh();
  // Everything zero (nothing is released), texture coordinates (1, 1, 0, 0), a declaration of its own.
  void reset();
  // reset, then an index buffer of `index_count` indices (none for 0); the caller attaches the streams.
  void init(uint32_t index_count);
  // Writes the world matrix, textures and texture coordinates into ctx, applies the material
  // and draws the indexed triangle list.
  void draw(Material* material, RenderContext* ctx, const Matrix4& world);
};

// The source each texture reference is copied to.
extern const uint32_t RENDER_MESH_TEXTURE_SOURCES[RENDER_MESH_TEXTURE_COUNT];
