#include "math/float_to_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatToInt, TruncatesTowardZeroAndGivesIntMinOutsideTheRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    int32_t out;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {1e-30f, 0},
      {0.999f, 0},
      {-0.999f, 0},
      {2.9f, 2},
      {-2.9f, -2},
      {16777217.0f, 16777216},  // rounds to 2^24 as a float literal
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {-2147483648.0f, INT32_MIN},  // -2^31 is in range and exact
      {2147483648.0f, INT32_MIN},   // 2^31 is not
      {-2147483904.0f, INT32_MIN},  // the next float below -2^31
      {1e30f, INT32_MIN},
      {-1e30f, INT32_MIN},
      {inf, INT32_MIN},
      {-inf, INT32_MIN},
      {std::nanf(""), INT32_MIN},
      {-std::nanf(""), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(float_to_int(c.in), c.out) << c.in;
}
