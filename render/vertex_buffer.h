// One Direct3D vertex buffer with the layout it was made for.
#pragma once

#include <cstdint>

struct IDirect3DVertexBuffer9;

struct VertexBuffer {
  IDirect3DVertexBuffer9* buffer = nullptr;
  uint32_t stride = 0;  // bytes per vertex
  uint32_t count = 0;   // vertices
  uint32_t pool = 0;
  uint32_t usage = 0;
  uint32_t fvf = 0;

  // False (after the "error creating vertex buffer" box) when the device refuses it.
  bool create(uint32_t count, uint32_t stride, uint32_t pool, uint32_t usage, uint32_t fvf);
  // `offset` in bytes, `count` in vertices (0: the whole buffer). None when the buffer is none
  // or the lock fails.
  void* lock(uint32_t flags, uint32_t offset, uint32_t count);
  void unlock();
  void release();
};
