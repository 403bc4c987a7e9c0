// Storage for what one batch of draws records (clip and screen vertices, primitives, bin
// entries), handed out in order and taken back all at once when the batch has been drawn.
// Kept per record or per tile instead, every slot would keep the largest use it ever saw,
// and memory would grow for as long as new scenes bring draws of new sizes into slots that
// held smaller ones. The arena keeps one block as large as the largest batch so far, so
// memory grows only when a batch needs more than every batch before it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace platform::d3d9 {

class BatchArena {
 public:
  // Takes a lock, so that work spread over the device's workers may record into a batch too.
  void* allocate(size_t bytes, size_t alignment);
  // Takes everything back (nothing may be allocating). Overflow blocks taken since the last
  // rewind are merged into one block, zero-filled at once so its pages are resident from now on.
  void rewind();
  size_t reserved_bytes() const;

 private:
  struct Block {
    std::unique_ptr<std::byte[]> memory;
    size_t size = 0;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;
  size_t used_ = 0;  // in the last block
};

// A std::allocator stand-in drawing from a batch's arena; without an arena it is the
// ordinary heap. Giving back does nothing with an arena: the whole batch goes back at once.
template <typename T>
struct BatchAllocator {
  using value_type = T;
  BatchArena* arena = nullptr;

  BatchAllocator() = default;
  explicit BatchAllocator(BatchArena* a) : arena(a) {}
  template <typename U>
  BatchAllocator(const BatchAllocator<U>& other) : arena(other.arena) {}

  T* allocate(size_t n) {
    if (!arena) return std::allocator<T>().allocate(n);
    return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (!arena) std::allocator<T>().deallocate(p, n);
  }
  // resize() leaves new elements uninitialised: the vertex stages and projection write every
  // field, and zeroing a large draw's vertices first cost as much as writing them.
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const BatchAllocator<U>& other) const {
    return arena == other.arena;
  }
};

template <typename T>
using BatchVector = std::vector<T, BatchAllocator<T>>;

}  // namespace platform::d3d9
