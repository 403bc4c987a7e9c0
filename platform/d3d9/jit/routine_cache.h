// A program's compiled routines: one that reads every texture through the interpreter's
// sample step, compiled at its first run, and one per texture-read key (texture_reads.h),
// compiled at the first draw that uses those sampler states. The routines live as long as
// the program.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/d3d9/jit/compiled_pixels.h"
#include "platform/d3d9/jit/texture_reads.h"

namespace platform::d3d9::jit {

class RoutineCache {
 public:
  explicit RoutineCache(const shader::Translated& code) : code_(code) {}

  // Null where the program is left to the interpreter.
  const CompiledPixels* general();
  const CompiledPixels* for_reads(const shader::PixelContext& context);

 private:
  // Past this many keys a program's further states take the general routine.
  static constexpr size_t kMostKeys = 32;

  const shader::Translated& code_;
  std::once_flag general_once_;
  std::unique_ptr<CompiledPixels> general_;
  std::mutex mutex_;
  std::vector<std::pair<TextureReads, std::unique_ptr<CompiledPixels>>> keyed_;
};

namespace testing {
// Pixel routines compiled in the process so far, and the time spent compiling them (for
// benchmarks that check when compilation happens and what it costs).
struct RoutineCompilations {
  uint64_t routines = 0;
  uint64_t nanoseconds = 0;
};
RoutineCompilations routine_compilations();
}  // namespace testing

}  // namespace platform::d3d9::jit
