#include "scene/scratch.h"

#include <cstdlib>

#include "services/memory_handler.h"
#include "scene/geometry.h"

Scratch::Scratch() : mark_(arena_mark()) {}

Scratch::~Scratch() {
  for (int i = 0; i < heap_count_; ++i) mem_free(heap_[i]);
  arena_release_to(mark_);
}

void* Scratch::take_bytes(uint64_t count, uint64_t size) {
  if (count == 0) return nullptr;
  const uint64_t bytes = count * size;
  if (bytes / size == count && bytes < ARENA_SIZE) {
    if (void* p = arena_alloc(static_cast<uint32_t>(bytes))) return p;
  }
  // geometry_block ends the load with a message when no heap block can hold the request.
  if (heap_count_ == kHeapBlocks) std::abort();  // no operation takes that many blocks
  void* block = geometry_block(count, size);
  heap_[heap_count_++] = block;
  return block;
}
