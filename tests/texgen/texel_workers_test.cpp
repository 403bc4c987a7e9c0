#include "texgen/texel_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A resized pool must not let a fresh worker take part in a run twice: the run would then
// return before every row is done (and a later run could wait for ever).
TEST(TexelWorkers, EveryRowIsDoneOnceBeforeARunReturnsAcrossResizes) {
  const uint32_t rows = 64;
  for (uint32_t round = 0; round < 300; ++round) {
    set_texgen_thread_count(1 + round % 8);
    for (uint32_t run = 0; run < 3; ++run) {
      std::vector<std::atomic<uint32_t>> done(rows);
      parallel_rows(rows, [&](uint32_t first, uint32_t end, uint32_t) {
        for (uint32_t r = first; r < end; ++r) done[r].fetch_add(1);
      });
      for (uint32_t r = 0; r < rows; ++r) ASSERT_EQ(done[r].load(), 1u) << "round " << round << ", row " << r;
    }
  }
  set_texgen_thread_count(8);
}

}  // namespace
