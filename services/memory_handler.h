// The program's two sources of memory: a 32 MiB arena for temporary work memory
// (a moving cursor, given back by resetting it to a mark) and zero-filled heap blocks
// for everything that lives on.
#pragma once

#include <cstdint>

struct MemoryHandler {
  // Allocates and zeroes the arena; false when the heap cannot provide it.
  bool init();
  // Frees the arena (end and cursor keep their values).
  void release();
};

extern MemoryHandler g_memory_handler;

constexpr uint32_t ARENA_SIZE = 0x2000000;
constexpr uint32_t HEAP_BLOCK_MAX = 0x10000000;

extern uint8_t* g_arena_base;
extern uint32_t g_arena_size;
extern uint8_t* g_arena_end;
extern uint8_t* g_arena_cursor;

// NULL for a size of 0 or when the block would reach the arena's end. Not cleared.
void* arena_alloc(uint32_t size);
void* arena_mark();
void arena_release_to(void* mark);

// A zero-filled heap block aligned to `alignment` (a power of two); NULL for a size of 0,
// above 256 MiB, or when the heap cannot provide it.
void* mem_alloc_aligned(uint32_t size, uint32_t alignment);
void mem_free(void* block);
void mem_fill(void* dest, uint32_t size, uint8_t value);
