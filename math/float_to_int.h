// The one float-to-integer conversion of the system: truncation toward zero.
// C++ leaves NaN and values outside the int32 range undefined; here they give
// INT32_MIN (0x80000000), the "integer indefinite" that the x86 truncating
// conversion produces, so every caller sees the same, defined result.
#pragma once

#include <cstdint>

inline int32_t float_to_int(float f) {
  // 2^31 is exactly representable; the negated test also catches NaN.
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}
