// Work memory of one mesh operation: taken from the arena after a mark and given back
// when the operation ends; a request the arena cannot hold takes a heap block instead.
#pragma once

#include <cstdint>
#include <cstring>

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Room for `count` elements; not cleared. Null for a count of 0.
  template <typename T>
  T* take(uint64_t count) {
    return static_cast<T*>(take_bytes(count, sizeof(T)));
  }
  template <typename T>
  T* take_zeroed(uint64_t count) {
    T* p = take<T>(count);
    if (p) std::memset(static_cast<void*>(p), 0, count * sizeof(T));
    return p;
  }

 private:
  void* take_bytes(uint64_t count, uint64_t size);

  static constexpr int kHeapBlocks = 8;
  void* mark_;
  void* heap_[kHeapBlocks] = {};
  int heap_count_ = 0;
};
