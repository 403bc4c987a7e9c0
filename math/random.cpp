/*
 * Advances one shared state and turns its upper bits into integers or scaled floats.
 */
#include "math/random.h"

#include <bit>

uint32_t g_random_state = 1;

// The float nearest 1/32767, 2^-15 + 2^-30: 32767 times it rounds to exactly 1.
static const float INV_32767 = std::bit_cast<float>(0x38000100u);

static int32_t step() {
  // Unsigned overflow wraps modulo 2^32; from state 1 the new state is 2745024 and the result 41.
  g_random_state = g_random_state * 214013u + 2531011u;
  return static_cast<int32_t>((g_random_state >> 16) & 0x7FFF);
}

void random_seed(uint32_t seed) { g_random_state = seed; }

int32_t random_int() { return step(); }

float random_range(float a, float b) {
  float unit = static_cast<float>(step()) * INV_32767;
  return a + unit * (b - a);
}
