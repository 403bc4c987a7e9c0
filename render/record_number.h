// The 1-based number of a record in its project array, for the messages of a rejected
// pack; 0 for a record outside the array (a test's own record).
#pragma once

#include <cstdint>

template <typename T>
uint32_t record_number(const T* record, const T* array, uint32_t count) {
  if (!array || record < array || record >= array + count) return 0;
  return static_cast<uint32_t>(record - array) + 1;
}
