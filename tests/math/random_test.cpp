#include "math/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/math/reference.h"

namespace {

// Read before any test runs: the state is constant-initialised, so this dynamic
// initialiser sees the start value whatever the order of translation units.
const uint32_t g_state_at_start = g_random_state;

// The state whose next step lands on `target`: solves s * 214013 + 2531011 = target
// (mod 2^32) with the inverse of 214013 found by Newton's iteration.
uint32_t state_before(uint32_t target) {
  const uint32_t a = 214013u;
  uint32_t inv = a;  // correct to 3 bits for an odd a; each round doubles that
  for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
  return (target - 2531011u) * inv;
}

std::vector<int> draws(uint32_t seed, int count) {
  random_seed(seed);
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(random_int());
  return v;
}

float reference_range(int n, float a, float b) {
  const float unit = ref::f(n * ref::INV_32767);
  return ref::f(a + static_cast<double>(ref::f(unit * static_cast<double>(ref::f(double(b) - a)))));
}

}  // namespace

TEST(Random, StartsAtOne) { EXPECT_EQ(g_state_at_start, 1u); }

TEST(Random, KnownSequences) {
  EXPECT_EQ(draws(1, 6), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
  EXPECT_EQ(draws(0, 6), (std::vector<int>{38, 7719, 21238, 2437, 8855, 11797}));
}

TEST(Random, MatchesTheRecurrenceAndWrapsModulo2To32) {
  for (uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    ref::Lcg lcg(seed);
    random_seed(seed);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(random_int(), lcg.next()) << seed << " draw " << i;
    EXPECT_EQ(g_random_state, lcg.state);
  }
  // By hand: (2^32 - 1) * 214013 + 2531011 = 2531011 - 214013 = 2316998 (mod 2^32).
  random_seed(0xFFFFFFFFu);
  EXPECT_EQ(random_int(), 2316998 >> 16);
  EXPECT_EQ(g_random_state, 2316998u);
}

TEST(Random, RangeFromSeedZero) {
  random_seed(0);
  const float expected[] = {-0.498840f, -0.264428f, 0.148152f};
  const int n[] = {38, 7719, 21238};
  for (int i = 0; i < 3; ++i) {
    const float v = random_range(-0.5f, 0.5f);
    EXPECT_NEAR(v, expected[i], 5e-7f);
    EXPECT_EQ(ref::bits(v), ref::bits(reference_range(n[i], -0.5f, 0.5f)));
  }
}

TEST(Random, RangeEndsAndReversedBounds) {
  const struct {
    int n;
    float a, b;
  } cases[] = {
      {0, 0.25f, 0.75f},      {32767, 0.25f, 0.75f}, {32767, 0.1f, 0.7f},
      {1, 0.0f, 1.0f},        {16384, -3.0f, 5.0f},  {32767, 1.0f, 0.0f},
      {0, 1.0f, 0.0f},        {12345, 10.0f, -10.0f},
  };
  for (const auto& c : cases) {
    g_random_state = state_before(static_cast<uint32_t>(c.n) << 16);
    const float v = random_range(c.a, c.b);
    EXPECT_EQ(ref::bits(v), ref::bits(reference_range(c.n, c.a, c.b)))
        << "n " << c.n << " a " << c.a << " b " << c.b;
  }
  // n = 0 gives a; n = 32767 gives a + (b - a) since 32767 * k rounds to exactly 1.
  g_random_state = state_before(0);
  EXPECT_EQ(random_range(0.3f, 0.9f), 0.3f);
  g_random_state = state_before(32767u << 16);
  EXPECT_EQ(random_range(0.25f, 0.75f), 0.75f);
  g_random_state = state_before(32767u << 16);
  EXPECT_EQ(random_range(0.1f, 0.7f), 0.1f + (0.7f - 0.1f));
  g_random_state = state_before(1u << 16);
  EXPECT_EQ(random_range(0.0f, 1.0f), static_cast<float>(ref::INV_32767));
}
