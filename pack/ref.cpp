/*
 * Maps handles to addresses by their position in a growing list, whose slot 0 holds nullptr.
 */
#include "pack/ref.h"

#include <vector>

namespace {
std::vector<const void*>& table() {
  static std::vector<const void*> addresses{nullptr};
  return addresses;
}
}  // namespace

uint32_t ref_register(const void* address) {
  if (!address) return 0;
  std::vector<const void*>& t = table();
  // Does not look for duplicates: an address registered twice gets two handles.
  t.push_back(address);
  return static_cast<uint32_t>(t.size() - 1);
}

const void* ref_address(uint32_t handle) {
  const std::vector<const void*>& t = table();
  return handle < t.size() ? t[handle] : nullptr;
}

void ref_table_reset() { table().assign(1, nullptr); }
