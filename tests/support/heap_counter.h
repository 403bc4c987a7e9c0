// Counts the heap allocations of the calling thread. The heap functions are replaced by
// counting forwards to the C library's own, counted only on the thread under test while a
// CountAllocations scope asks for it (the device's workers allocate as they please).
// Include this header from exactly one source file of a test executable: it defines malloc.
#pragma once

#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QV_COUNT_ALLOCATIONS 1

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace heap_counter {
inline thread_local bool t_counting = false;
inline thread_local long t_allocations = 0;
inline void count() {
  if (t_counting) ++t_allocations;
}
}  // namespace heap_counter

extern "C" {
void* malloc(size_t n) {
  heap_counter::count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  heap_counter::count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  heap_counter::count();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
  heap_counter::count();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  heap_counter::count();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  heap_counter::count();
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

// Allocations of this thread while it lives.
class CountAllocations {
 public:
  CountAllocations() {
    heap_counter::t_allocations = 0;
    heap_counter::t_counting = true;
  }
  ~CountAllocations() { heap_counter::t_counting = false; }
  long count() const { return heap_counter::t_allocations; }
};
#endif
