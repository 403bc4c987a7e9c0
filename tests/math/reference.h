// Independent helpers for the maths tests: a second generator written from the
// recurrence, single-precision rounding of exact double results, ulp distances.
#pragma once

#include <cstdint>
#include <cstring>

namespace ref {

// One float operation evaluated in double and rounded once: for +, -, *, / and sqrt
// of floats this is the correctly rounded float result (double has more than
// 2 * 24 + 2 bits), so it reproduces strict single precision independently of how
// the code under test is compiled.
inline float f(double v) { return static_cast<float>(v); }

struct Lcg {
  uint64_t state;
  explicit Lcg(uint32_t seed) : state(seed) {}
  int next() {
    state = (state * 214013 + 2531011) % 4294967296ull;
    return static_cast<int>((state / 65536) % 32768);
  }
};

// The float nearest 1/32767: 32769 / 2^30, exact in both formats.
constexpr double INV_32767 = 32769.0 / 1073741824.0;
// The float nearest 1/255: 8421505 / 2^31.
constexpr double INV_255 = 8421505.0 / 2147483648.0;

inline uint32_t bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// Distance in representable floats (0 for equal values, also +0 against -0).
inline int64_t ulps(float a, float b) {
  auto ordered = [](float v) {
    const int64_t u = bits(v);
    return (u & 0x80000000) ? 0x80000000 - u : u;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

}  // namespace ref
