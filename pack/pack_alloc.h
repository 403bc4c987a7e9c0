// Heap blocks that loading makes for records: zero-filled and kept for the whole run.
#pragma once

#include <cstdint>

// A zero-filled block (nullptr for a size of 0); a block above the heap's 256 MiB limit,
// or one the heap cannot provide, ends the load with a message naming `stream`.
void* pack_alloc(uint64_t size, uint32_t alignment, uint32_t stream);

// Frees every block pack_alloc made (tests and fuzzing load many packs in one process).
void pack_release_allocations();
