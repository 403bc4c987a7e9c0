#include "pack/pack_alloc.h"

#include <vector>

#include "app/memory_handler.h"
#include "pack/pack_error.h"

static std::vector<void*>& blocks() {
  static std::vector<void*> made;
  return made;
}

void* pack_alloc(uint32_t size, uint32_t alignment, uint32_t stream) {
  if (size == 0) return nullptr;
  void* block = mem_alloc_aligned(size, alignment);
  if (!block) pack_fail(stream, "cannot allocate %u bytes for its records", size);
  blocks().push_back(block);
  return block;
}

void pack_release_allocations() {
  for (void* block : blocks()) mem_free(block);
  blocks().clear();
}
