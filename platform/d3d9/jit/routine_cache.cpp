/*
 * Compiles pixel routines on demand and keeps them. The keyed list is searched and filled under
 * one mutex, so threads arriving with the same key compile it once. The general routine has its
 * own once flag, and both paths add successes to shared totals.
 */
#include "platform/d3d9/jit/routine_cache.h"

#include <atomic>
#include <chrono>

namespace platform::d3d9::jit {
namespace {

std::atomic<uint64_t> g_routines{0}, g_nanoseconds{0};

std::unique_ptr<CompiledPixels> compile_counted(const shader::Translated& code, const TextureReads* reads) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<CompiledPixels> routine = compile_pixel_program(code, reads);
  const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  if (routine) {
    g_routines.fetch_add(1, std::memory_order_relaxed);
    g_nanoseconds.fetch_add(uint64_t(spent.count()), std::memory_order_relaxed);
  }
  return routine;
}

}  // namespace

const CompiledPixels* RoutineCache::general() {
  std::call_once(general_once_, [this] { general_ = compile_counted(code_, nullptr); });
  return general_.get();
}

const CompiledPixels* RoutineCache::for_reads(const shader::PixelContext& context) {
  const TextureReads reads = texture_reads(code_, context);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, routine] : keyed_)
      if (key == reads) return routine.get();
    if (keyed_.size() < kMostKeys) {
      // A null result is stored too, so a program the compiler refuses is not tried again for this
      // key. Growth moves only the owning pointers, so routines handed out earlier stay in place.
      keyed_.emplace_back(reads, compile_counted(code_, &reads));
      return keyed_.back().second.get();
    }
  }
  return general();
}

namespace testing {
RoutineCompilations routine_compilations() {
  return {g_routines.load(std::memory_order_relaxed), g_nanoseconds.load(std::memory_order_relaxed)};
}
}  // namespace testing

}  // namespace platform::d3d9::jit
