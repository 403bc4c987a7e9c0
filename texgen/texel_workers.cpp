/*
 * Keeps a pool of threads that hand out the rows of one loop among themselves and the caller. A
 * run publishes its body and row count under the lock and raises the generation; workers that see
 * a new generation take chunks from a shared atomic counter until the rows are used up, and the
 * last one to finish wakes the caller.
 */
#include "texgen/texel_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t MAX_THREADS = 8;

class WorkerPool {
 public:
  // Joins every worker, since destroying a joinable std::thread ends the process.
  ~WorkerPool() { resize(1); }

  uint32_t size() const { return static_cast<uint32_t>(threads_.size()) + 1; }

  void resize(uint32_t count) {
    // hardware_concurrency may report 0, which becomes 1 here: no workers, only the caller.
    count = std::clamp<uint32_t>(count, 1, MAX_THREADS);
    if (count == size()) return;
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    stopping_ = false;
    // New workers wait for the next run: starting from generation 0 would send a fresh
    // worker into the last run a second time, counting it done twice.
    const uint64_t current = generation_;
    for (uint32_t i = 1; i < count; ++i) threads_.emplace_back([this, i, current] { work(i, current); });
  }

  void run(uint32_t rows, const std::function<void(uint32_t, uint32_t, uint32_t)>& body) {
    const uint32_t n = size();
    if (n == 1 || rows < 2) {
      body(0, rows, 0);
      return;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      body_ = &body;
      rows_ = rows;
      // About four chunks per thread even out rows of unequal cost: 256 rows on 4 threads give
      // chunks of 16. With 10 rows on 8 threads the division gives 0, so the minimum of 1 keeps
      // the counter moving.
      chunk_ = std::max<uint32_t>(1, rows / (n * 4));
      next_.store(0);
      busy_ = n - 1;
      ++generation_;
    }
    wake_.notify_all();
    take_chunks(0);
    std::unique_lock<std::mutex> guard(lock_);
    // Waits until each worker has left take_chunks, not just until the rows are handed out; only
    // then may body_ go away or the next run reset the counter.
    done_.wait(guard, [this] { return busy_ == 0; });
    body_ = nullptr;
  }

 private:
  void take_chunks(uint32_t worker) {
    for (;;) {
      const uint32_t first = next_.fetch_add(chunk_);
      if (first >= rows_) return;
      (*body_)(first, std::min(rows_, first + chunk_), worker);
    }
  }

  void work(uint32_t worker, uint64_t seen) {
    for (;;) {
      {
        std::unique_lock<std::mutex> guard(lock_);
        // Comparing generations means a notification sent before this wait is not lost, and a
        // spurious wake-up starts nothing.
        wake_.wait(guard, [&] { return generation_ != seen; });
        seen = generation_;
        if (stopping_) return;
      }
      take_chunks(worker);
      std::lock_guard<std::mutex> guard(lock_);
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  uint64_t generation_ = 0;
  const std::function<void(uint32_t, uint32_t, uint32_t)>* body_ = nullptr;
  uint32_t rows_ = 0, chunk_ = 1, busy_ = 0;
  std::atomic<uint32_t> next_{0};
};

WorkerPool& pool() {
  static WorkerPool p;
  static const bool sized = [] {
    p.resize(std::thread::hardware_concurrency());
    return true;
  }();
  (void)sized;
  return p;
}

}  // namespace

void set_texgen_thread_count(uint32_t count) { pool().resize(count); }

uint32_t texgen_thread_count() { return pool().size(); }

void parallel_rows(uint32_t rows, const std::function<void(uint32_t, uint32_t, uint32_t)>& body) {
  pool().run(rows, body);
}
