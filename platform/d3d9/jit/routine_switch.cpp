/*
 * Keeps one process-wide flag, initially true; relaxed order is enough because no other data is
 * published through it.
 */
#include "platform/d3d9/jit/routine_switch.h"

#include <atomic>

namespace platform::d3d9::jit {
namespace {

std::atomic<bool>& enabled_flag() {
  static std::atomic<bool> flag{true};
  return flag;
}

}  // namespace

bool compiled_routines_enabled() { return enabled_flag().load(std::memory_order_relaxed); }

namespace testing {
void set_compiled_routines(bool enabled) { enabled_flag().store(enabled, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace platform::d3d9::jit
