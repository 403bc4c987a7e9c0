/*
 * Holds the device side of a mesh and draws it through the shared render context. init makes the
 * declaration and the index buffer, the caller then attaches the streams, and draw works from what
 * both left behind. Textures and texture coordinates reach the material only by way of the
 * context, so draw writes them there before it applies the material.
 */
#include "render/render_mesh.h"

#include <d3d9.h>

#include <cstring>
#include <new>

#include "services/memory_handler.h"
#include "services/device.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/vertex_buffer.h"

const uint32_t RENDER_MESH_TEXTURE_SOURCES[RENDER_MESH_TEXTURE_COUNT] = {1, 2, 9, 6};

namespace {

// Each element at offset 0 of its own stream.
const D3DVERTEXELEMENT9 DECLARATION[] = {
    {STREAM_POSITION, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {STREAM_NORMAL, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {STREAM_COLOUR, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {STREAM_UV0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {STREAM_UVW1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {STREAM_UVW2, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    D3DDECL_END(),
};

}  // namespace

RenderMesh::RenderMesh() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void RenderMesh::reset() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  texture_coordinates = Vector4(1.0f, 1.0f, 0.0f, 0.0f);
  g_device->CreateVertexDeclaration(DECLARATION, &declaration);
}

void RenderMesh::init(uint32_t index_count) {
  reset();
  // Without indices the mesh stays valid but empty: index_buffer is null and draw returns before
  // it touches the context or the device.
  if (index_count == 0) return;
  void* block = mem_alloc_aligned(sizeof(IndexBuffer), 4);
  if (!block) return;
  index_buffer = new (block) IndexBuffer();
  index_buffer->create(index_count, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY);
}

void RenderMesh::draw(Material* material, RenderContext* ctx, const Matrix4& world) {
  if (!index_buffer) return;
  ctx->world = world;
  for (uint32_t i = 0; i < RENDER_MESH_TEXTURE_COUNT; ++i) {
    // Null references are copied too, so a texture of the previous mesh doesn't linger in the
    // source. For example, textures[2] goes to source 9.
    ctx->mesh_texture_word(RENDER_MESH_TEXTURE_SOURCES[i]) = textures[i];
  }
  ctx->texture_coordinates = texture_coordinates;
  material->apply(ctx);
  g_device->SetVertexDeclaration(declaration);
  // The array position becomes the device stream number, so streams must be attached in the order
  // of RenderMeshStream, which the declaration relies on.
  for (uint32_t i = 0; i < stream_count; ++i) {
    g_device->SetStreamSource(i, streams[i]->buffer, 0, streams[i]->stride);
  }
  g_device->SetIndices(index_buffer->buffer);
  // The count of stream 0, the positions, stands for all streams of the mesh.
  uint32_t vertex_count = stream_count ? streams[0]->count : 0;
  // Three indices make a triangle and a remainder is dropped: 7 indices draw 2 triangles.
  g_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertex_count, 0, index_buffer->count / 3);
}
