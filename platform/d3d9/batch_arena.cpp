/*
 * Memory comes from the last block by bumping an offset rounded up to the alignment: with 10 bytes
 * used and alignment 16, the next piece starts at 16. A request that does not fit opens a new
 * block.
 */
#include "platform/d3d9/batch_arena.h"

#include <algorithm>

namespace platform::d3d9 {

namespace {
constexpr size_t kFirstBlockBytes = size_t{256} << 10;
}  // namespace

void* BatchArena::allocate(size_t bytes, size_t alignment) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!blocks_.empty()) {
    const size_t at = (used_ + alignment - 1) & ~(alignment - 1);
    if (at + bytes <= blocks_.back().size) {
      used_ = at + bytes;
      return blocks_.back().memory.get() + at;
    }
  }
  // Blocks come from operator new, aligned for every type the batches keep.
  const size_t size = std::max({bytes, kFirstBlockBytes, blocks_.empty() ? 0 : blocks_.back().size});
  blocks_.push_back(Block{std::make_unique<std::byte[]>(size), size});
  used_ = bytes;
  return blocks_.back().memory.get();
}

void BatchArena::rewind() {
  used_ = 0;
  if (blocks_.size() <= 1) return;
  // Blocks of 256 and 400 KiB become one of 656 KiB; pointers handed out earlier die with clear().
  const size_t total = reserved_bytes();
  blocks_.clear();
  blocks_.push_back(Block{std::make_unique<std::byte[]>(total), total});
}

size_t BatchArena::reserved_bytes() const {
  size_t total = 0;
  for (const Block& b : blocks_) total += b.size;
  return total;
}

}  // namespace platform::d3d9
