/*
 * Creates an index buffer and hands out its memory between lock and unlock.
 */
#include "render/index_buffer.h"

#include <d3d9.h>
#include <windows.h>

#include "services/device.h"

bool IndexBuffer::create(uint32_t indices, uint32_t memory_pool, uint32_t usage_bits) {
  count = indices;
  size = 4 * count;
  pool = memory_pool;
  usage = usage_bits;
  // The count is tested before the device is called: 0x40000000 indices would wrap the byte size
  // to 0.
  if (count > UINT32_MAX / 4 || g_device->CreateIndexBuffer(size, usage, D3DFMT_INDEX32, static_cast<D3DPOOL>(pool),
                                                            &buffer, nullptr) != D3D_OK) {
    // A null buffer turns later lock and unlock calls into no-ops.
    buffer = nullptr;
    MessageBoxA(nullptr, "error creating index buffer", "error creating index buffer", MB_OK);
    return false;
  }
  return true;
}

void* IndexBuffer::lock(uint32_t flags, uint32_t offset, uint32_t bytes) {
  void* data = nullptr;
  if (buffer) buffer->Lock(offset, bytes, &data, flags);
  return data;
}

void IndexBuffer::unlock() {
  if (buffer) buffer->Unlock();
}
