// The worker pool runs every index of a job exactly once, also when the workers are stopped
// (the process's exit hook does that) between starting a job and waiting for it.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/d3d9/renderer.h"

namespace platform::d3d9 {
namespace {

std::vector<int> run_counts(WorkerPool& pool, unsigned count, bool stop_before_wait) {
  std::vector<std::atomic<int>> runs(count);
  pool.start(count, [&](unsigned i) { runs[i].fetch_add(1, std::memory_order_relaxed); });
  if (stop_before_wait) pool.stop();
  pool.wait();
  std::vector<int> out;
  for (auto& r : runs) out.push_back(r.load());
  return out;
}

TEST(WorkerPool, EveryIndexRunsOnceForAnyThreadCount) {
  for (unsigned threads : {1u, 2u, 7u}) {
    WorkerPool pool(threads);
    for (int round = 0; round < 20; ++round)
      EXPECT_EQ(run_counts(pool, 300, false), std::vector<int>(300, 1)) << threads << " threads";
  }
}

TEST(WorkerPool, StopBetweenStartAndWaitLosesNoWork) {
  for (int round = 0; round < 20; ++round) {
    WorkerPool pool(4);
    EXPECT_EQ(run_counts(pool, 1000, true), std::vector<int>(1000, 1)) << "round " << round;
    // Stopped: later jobs run on the calling thread.
    EXPECT_EQ(run_counts(pool, 10, false), std::vector<int>(10, 1));
  }
}

}  // namespace
}  // namespace platform::d3d9
