// A 4-byte reference slot: records of the pack keep 32-bit layouts, so a resolved
// reference is stored as a handle into one process-wide table of addresses.
#pragma once

#include <cstdint>

// Appends an address and returns its handle; nullptr always gives handle 0.
uint32_t ref_register(const void* address);
const void* ref_address(uint32_t handle);
// Forgets every handle (for a fresh load in tests and fuzzing).
void ref_table_reset();

template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* address) : handle_(ref_register(address)) {}
  T* get() const { return static_cast<T*>(const_cast<void*>(ref_address(handle_))); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return handle_ != 0; }
  uint32_t handle() const { return handle_; }

 private:
  uint32_t handle_ = 0;
};

static_assert(sizeof(Ref<int>) == 4);
