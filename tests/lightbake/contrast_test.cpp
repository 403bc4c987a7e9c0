/*
 * Checks apply_contrast on grey colours against a table that includes clamped, NaN and infinite
 * inputs.
 */
#include "lightbake/contrast.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Contrast, AroundThePivotClampedToUnit) {
  struct Case {
    float in, contrast, out;
  } cases[] = {
      {0.0f, 1.0f, 0.0f},  {0.0f, 0.5f, 0.2f},  {0.0f, 2.0f, 0.0f},  {0.4f, 5.0f, 0.4f},
      {0.9f, 2.0f, 1.0f},  {0.5f, 2.0f, 0.6f},  {NAN, 1.0f, 0.0f},   {INFINITY, 1.0f, 1.0f},
  };
  // With the pivot at 0.4, 0.5 at contrast 2 becomes 0.4 + 0.1 * 2 = 0.6.
  for (const Case& c : cases) {
    Vector4 v(c.in, c.in, c.in, 0.75f);
    apply_contrast(&v, c.contrast, 0.4f);
    EXPECT_FLOAT_EQ(v.x, c.out) << c.in << " " << c.contrast;
    EXPECT_EQ(v.x, v.y);
    EXPECT_EQ(v.x, v.z);
    EXPECT_EQ(v.w, 0.75f);  // alpha untouched
  }
}
