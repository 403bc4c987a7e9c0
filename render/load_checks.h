// Helpers of the renderer's loaders for rejecting a malformed pack.
#pragma once

#include <cstdint>

// The 1-based number of a record in its project array, for the messages; 0 for a record
// outside the array (a test's own record).
template <typename T>
uint32_t record_number(const T* record, const T* array, uint32_t count) {
  if (!array || record < array || record >= array + count) return 0;
  return static_cast<uint32_t>(record - array) + 1;
}

// Direct3D's enumerations (formats, state types) end at 0x7FFFFFFF: a larger word names
// none of them and cannot be passed as one.
constexpr uint32_t LARGEST_D3D_ENUM_VALUE = 0x7FFFFFFF;
