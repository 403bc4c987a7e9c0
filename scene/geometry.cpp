#include "scene/geometry.h"

#include "app/memory_handler.h"
#include "pack/pack_error.h"

void* geometry_block(uint64_t count, uint64_t size) {
  if (count == 0 || size == 0) return nullptr;
  // Multiplied in 64 bits: a count that wraps 32 bits must not give a small block.
  const uint64_t bytes = count * size;
  void* block = bytes / size == count && bytes <= HEAP_BLOCK_MAX ? mem_alloc_aligned(static_cast<uint32_t>(bytes), 16)
                                                                 : nullptr;
  if (!block) {
    pack_fail(PACK_NO_STREAM, "a mesh needs %llu elements of %llu bytes, more than a heap block holds",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(size));
  }
  return block;
}

void Geometry::init(uint32_t vertices_wanted, uint32_t faces_wanted) {
  vertex_count = vertices_wanted;
  face_count = faces_wanted;
  source = nullptr;
  vertices = static_cast<GeometryVertex*>(geometry_block(vertex_count, sizeof(GeometryVertex)));
  faces = static_cast<GeometryFace*>(geometry_block(face_count, sizeof(GeometryFace)));
  adjacency = nullptr;
  face_lights = nullptr;
  submesh_count = 1;
  for (Submesh& s : submeshes) s.init();
}
