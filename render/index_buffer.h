// One Direct3D index buffer of 32-bit indices.
#pragma once

#include <cstdint>

struct IDirect3DIndexBuffer9;

struct IndexBuffer {
  IDirect3DIndexBuffer9* buffer = nullptr;
  uint32_t count = 0;  // indices
  uint32_t size = 0;   // bytes: 4 x count
  uint32_t pool = 0;
  uint32_t usage = 0;

  // False (after the "error creating index buffer" box) when the device refuses it.
  bool create(uint32_t count, uint32_t pool, uint32_t usage);
  // `offset` and `size` in bytes (size 0: the whole buffer). None when the buffer is none or
  // the lock fails.
  void* lock(uint32_t flags, uint32_t offset, uint32_t size);
  void unlock();
};
