#include "platform/d3d9/jit/routine_switch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform::d3d9::jit {
namespace {

bool enabled_by_environment() {
  const char* v = std::getenv("QV_COMPILED_SHADERS");
  return !(v && std::strcmp(v, "0") == 0);
}

std::atomic<bool>& enabled_flag() {
  static std::atomic<bool> flag{enabled_by_environment()};
  return flag;
}

}  // namespace

bool compiled_routines_enabled() { return enabled_flag().load(std::memory_order_relaxed); }

namespace testing {
void set_compiled_routines(bool enabled) { enabled_flag().store(enabled, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace platform::d3d9::jit
