/*
 * Creates, locks and frees one vertex buffer, keeping the layout given to create because lock
 * computes its size from the stored stride.
 */
#include "render/vertex_buffer.h"

#include <d3d9.h>
#include <windows.h>

#include "services/device.h"

bool VertexBuffer::create(uint32_t vertices, uint32_t bytes_per_vertex, uint32_t memory_pool, uint32_t usage_bits,
                          uint32_t format) {
  count = vertices;
  stride = bytes_per_vertex;
  pool = memory_pool;
  usage = usage_bits;
  fvf = format;
  // Sizes past 32 bits cannot be asked for; such a buffer fails like any refused one.
  uint64_t bytes = uint64_t{count} * stride;
  // At 60 bytes a vertex, 71,582,788 vertices (4,294,967,280 bytes) pass; one more exceeds the
  // limit and the device is not called.
  if (bytes > UINT32_MAX || g_device->CreateVertexBuffer(static_cast<UINT>(bytes), usage, fvf,
                                                         static_cast<D3DPOOL>(pool), &buffer, nullptr) != D3D_OK) {
    buffer = nullptr;
    MessageBoxA(nullptr, "error creating vertex buffer", "error creating vertex buffer", MB_OK);
    return false;
  }
  return true;
}

void* VertexBuffer::lock(uint32_t flags, uint32_t offset, uint32_t vertices) {
  void* data = nullptr;
  // The lock's result is not tested: data stays null when it fails, and that null reaches the
  // caller.
  if (buffer) buffer->Lock(offset, vertices * stride, &data, flags);
  return data;
}

void VertexBuffer::unlock() {
  if (buffer) buffer->Unlock();
}

void VertexBuffer::release() {
  if (buffer) {
    buffer->Release();
    buffer = nullptr;
  }
}
