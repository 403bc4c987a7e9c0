#include "services/memory_handler.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

MemoryHandler g_memory_handler;

uint8_t* g_arena_base = nullptr;
uint32_t g_arena_size = ARENA_SIZE;
uint8_t* g_arena_end = nullptr;
uint8_t* g_arena_cursor = nullptr;

bool MemoryHandler::init() {
  g_arena_size = ARENA_SIZE;
  g_arena_base = static_cast<uint8_t*>(std::malloc(g_arena_size));
  if (!g_arena_base) return false;
  g_arena_end = g_arena_base + g_arena_size;
  g_arena_cursor = g_arena_base;
  std::memset(g_arena_base, 0, g_arena_size);
  return true;
}

void MemoryHandler::release() {
  if (g_arena_base) {
    std::free(g_arena_base);
    g_arena_base = nullptr;
  }
}

void* arena_alloc(uint32_t size) {
  if (size == 0) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(g_arena_cursor);
  uintptr_t next = start + ((static_cast<uintptr_t>(size) + 3) & ~uintptr_t{3});
  next = (next + 15) & ~uintptr_t{15};
  // Compared as integers: the candidate cursor may lie past the arena's end.
  if (next >= reinterpret_cast<uintptr_t>(g_arena_end)) return nullptr;
  g_arena_cursor = reinterpret_cast<uint8_t*>(next);
  return reinterpret_cast<void*>(start);
}

void* arena_mark() { return g_arena_cursor; }

void arena_release_to(void* mark) { g_arena_cursor = static_cast<uint8_t*>(mark); }

void* mem_alloc_aligned(uint32_t size, uint32_t alignment) {
  if (size == 0 || size > HEAP_BLOCK_MAX) return nullptr;
  if (alignment == 0) alignment = 1;
  // The block carries `alignment` zeroed bytes behind it. It is taken already aligned,
  // so mem_free can hand it straight back to free() whatever the alignment asked for.
  size_t total = static_cast<size_t>(size) + alignment;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(total);
  } else if (posix_memalign(&block, alignment, total) != 0) {
    block = nullptr;
  }
  if (!block) return nullptr;
  std::memset(block, 0, total);
  return block;
}

void mem_free(void* block) { std::free(block); }

void mem_fill(void* dest, uint32_t size, uint8_t value) { std::memset(dest, value, size); }
