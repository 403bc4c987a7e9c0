/*
 * Checks the arena, which hands out blocks by moving one cursor from a base towards an end, and
 * the aligned heap blocks beside it. The arena tests share the global base, cursor and end, so the
 * fixture sets the arena up and releases it around each test. A mark is a saved cursor position,
 * and releasing to it moves the cursor back. The heap tests need no fixture and free what they
 * allocate.
 */
#include "services/memory_handler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_memory_handler.init()); }
  void TearDown() override { g_memory_handler.release(); }
};

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST_F(ArenaTest, StartsZeroedAtTheBaseAndKeepsTheCursorAlignedTo16) {
  EXPECT_EQ(g_arena_cursor, g_arena_base);
  EXPECT_EQ(g_arena_end - g_arena_base, static_cast<ptrdiff_t>(ARENA_SIZE));
  // Samples the arena instead of reading every byte; the odd step makes the samples fall on
  // changing offsets within 16-byte blocks.
  for (uint32_t i = 0; i < ARENA_SIZE; i += 4093) ASSERT_EQ(g_arena_base[i], 0) << i;
  EXPECT_EQ(addr(g_arena_base) % 16, 0u);
}

TEST_F(ArenaTest, RoundsEachRequestToFourThenTheCursorToSixteen) {
  struct Case {
    uint32_t size;
    uint32_t cursor_step;
  };
  // Size 17 rounds to 20 and moves the cursor 32; size 33 rounds to 36 and moves it 48.
  const Case cases[] = {{1, 16}, {4, 16}, {5, 16}, {12, 16}, {13, 16}, {16, 16}, {17, 32}, {29, 32}, {33, 48}};
  for (const Case& c : cases) {
    uint8_t* before = g_arena_cursor;
    void* block = arena_alloc(c.size);
    EXPECT_EQ(block, before) << c.size;
    EXPECT_EQ(g_arena_cursor - before, static_cast<ptrdiff_t>(c.cursor_step)) << c.size;
  }
}

TEST_F(ArenaTest, SizeZeroYieldsNullAndLeavesTheCursor) {
  uint8_t* before = g_arena_cursor;
  EXPECT_EQ(arena_alloc(0), nullptr);
  EXPECT_EQ(g_arena_cursor, before);
}

TEST_F(ArenaTest, ReleaseToMarkHandsOutTheSameBytesWithOldContents) {
  void* mark = arena_mark();
  auto* first = static_cast<uint8_t*>(arena_alloc(64));
  // A non-zero pattern tells kept contents from a block that was cleared again.
  std::memset(first, 0xAB, 64);
  arena_release_to(mark);
  EXPECT_EQ(g_arena_cursor, mark);
  auto* again = static_cast<uint8_t*>(arena_alloc(64));
  EXPECT_EQ(again, first);
  EXPECT_EQ(again[0], 0xAB);
  EXPECT_EQ(again[63], 0xAB);
}

TEST_F(ArenaTest, ABlockEndingExactlyAtTheEndFailsAndASmallerOneStillFits) {
  // Leave 64 bytes before the end.
  ASSERT_NE(arena_alloc(ARENA_SIZE - 64), nullptr);
  ASSERT_EQ(g_arena_end - g_arena_cursor, 64);
  uint8_t* before = g_arena_cursor;
  EXPECT_EQ(arena_alloc(64), nullptr);
  EXPECT_EQ(g_arena_cursor, before);
  EXPECT_EQ(arena_alloc(63), nullptr);  // rounds to 64 as well
  // The failed requests left the cursor alone, so 48 of the 64 bytes still fit and 16 remain.
  EXPECT_EQ(arena_alloc(48), before);
  EXPECT_EQ(g_arena_end - g_arena_cursor, 16);
}

TEST(HeapBlocks, SizeLimits) {
  EXPECT_EQ(mem_alloc_aligned(0, 4), nullptr);
  EXPECT_EQ(mem_alloc_aligned(HEAP_BLOCK_MAX + 1, 4), nullptr);
  // Adding the alignment to this size in 32 bits would wrap to 3, so the limit has to catch it
  // first.
  EXPECT_EQ(mem_alloc_aligned(0xFFFFFFFFu, 4), nullptr);
  void* largest = mem_alloc_aligned(HEAP_BLOCK_MAX, 4);
  EXPECT_NE(largest, nullptr);  // 256 MiB is allowed; the machine has the memory
  mem_free(largest);
}

TEST(HeapBlocks, ZeroFilledIncludingTheBytesBehindAndAligned) {
  for (uint32_t alignment : {4u, 16u, 64u, 4096u}) {
    const uint32_t size = 1000;
    auto* block = static_cast<uint8_t*>(mem_alloc_aligned(size, alignment));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(addr(block) % alignment, 0u) << alignment;
    // Reads past the requested size on purpose: with alignment 16 the zeroed range is 1016 bytes.
    for (uint32_t i = 0; i < size + alignment; ++i) ASSERT_EQ(block[i], 0) << alignment << " " << i;
    mem_fill(block, size, 0x5A);
    EXPECT_EQ(block[size - 1], 0x5A);
    mem_free(block);
  }
  mem_free(nullptr);
}

}  // namespace
