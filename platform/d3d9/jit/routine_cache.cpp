#include "platform/d3d9/jit/routine_cache.h"

namespace platform::d3d9::jit {

const CompiledPixels* RoutineCache::general() {
  std::call_once(general_once_, [this] { general_ = compile_pixel_program(code_, nullptr); });
  return general_.get();
}

const CompiledPixels* RoutineCache::for_reads(const shader::PixelContext& context) {
  const TextureReads reads = texture_reads(code_, context);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, routine] : keyed_)
      if (key == reads) return routine.get();
    if (keyed_.size() < kMostKeys) {
      keyed_.emplace_back(reads, compile_pixel_program(code_, &reads));
      return keyed_.back().second.get();
    }
  }
  return general();
}

}  // namespace platform::d3d9::jit
