/*
 * Gets record memory from the heap and keeps each block's address in one list, so that a single
 * call can free them all.
 */
#include "pack/pack_alloc.h"

#include <vector>

#include "services/memory_handler.h"
#include "pack/pack_error.h"

static std::vector<void*>& blocks() {
  static std::vector<void*> made;
  return made;
}

void* pack_alloc(uint64_t size, uint32_t alignment, uint32_t stream) {
  if (size == 0) return nullptr;
  // The limit is tested on the 64-bit size, before the cast could drop its high bits.
  void* block = size <= HEAP_BLOCK_MAX ? mem_alloc_aligned(static_cast<uint32_t>(size), alignment) : nullptr;
  if (!block) pack_fail(stream, "cannot allocate %llu bytes for its records", static_cast<unsigned long long>(size));
  blocks().push_back(block);
  return block;
}

void pack_release_allocations() {
  for (void* block : blocks()) mem_free(block);
  blocks().clear();
}
