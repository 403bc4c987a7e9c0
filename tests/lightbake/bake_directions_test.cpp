/*
 * Checks which cells of the square grid of bake directions are rendered, and with what weight, for
 * a given sample count. The tests walk the whole grid through one helper and compare counts, index
 * ranges and exact vectors, with most attention to the last row, where rounding of pi decides
 * which half is kept.
 */
#include "lightbake/bake_directions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rendered {
  int32_t i, j;
  Vector3 d;
};

// Keeps the cells that direction() accepts, with i as the outer index; the sixteen-sample test
// relies on that order.
std::vector<Rendered> rendered(uint32_t samples) {
  BakeDirections dirs(samples);
  std::vector<Rendered> out;
  for (int32_t i = 0; i < dirs.a; ++i)
    for (int32_t j = 0; j < dirs.a; ++j) {
      Vector3 d;
      if (dirs.direction(i, j, &d)) out.push_back({i, j, d});
    }
  return out;
}

}  // namespace

// The grid side is the whole part of the square root: 200 samples give a = 14, so the weight is
// 1/196 and not 1/200.
TEST(BakeDirections, RenderedCountsAndWeights) {
  struct Case {
    uint32_t samples;
    int32_t a;
    size_t rendered;
    float weight;
  } cases[] = {
      {0, 0, 0, 0}, {1, 1, 0, 1.0f}, {3, 1, 0, 1.0f},  {4, 2, 1, 0.25f}, {16, 4, 4, 0.0625f},
      {200, 14, 79, 1.0f / 196.0f}, {256, 16, 106, 1.0f / 256.0f}, {400, 20, 171, 1.0f / 400.0f},
  };
  for (const Case& c : cases) {
    BakeDirections dirs(c.samples);
    EXPECT_EQ(dirs.a, c.a) << c.samples;
    EXPECT_EQ(rendered(c.samples).size(), c.rendered) << c.samples;
    // With no samples there is no grid, so the weight is not compared.
    if (c.a > 0) {
      EXPECT_EQ(dirs.weight, c.weight) << c.samples;
    }
  }
}

TEST(BakeDirections, WhichDirectionsNearPiAreRendered) {
  // 400: rows 1..18 with j 1..9, and row 19 (theta just below pi) with j 1..9.
  std::vector<Rendered> r400 = rendered(400);
  // These bounds allow 19 * 9 = 171 cells, exactly the count expected above, so no cell inside
  // them is missing.
  for (const Rendered& r : r400) {
    EXPECT_TRUE(r.i >= 1 && r.i <= 19 && r.j >= 1 && r.j <= 9) << r.i << " " << r.j;
  }
  // 200: rows 1..12 with j 1..6, and row 13 (theta just above pi) with j 7..13.
  size_t last_row = 0;
  for (const Rendered& r : rendered(200)) {
    if (r.i == 13) {
      ++last_row;
      EXPECT_TRUE(r.j >= 7 && r.j <= 13) << r.j;
    } else {
      EXPECT_TRUE(r.i >= 1 && r.i <= 12 && r.j >= 1 && r.j <= 6) << r.i << " " << r.j;
    }
  }
  EXPECT_EQ(last_row, 7u);
  // 4: only (1, 1), a nearly horizontal view from -Z.
  std::vector<Rendered> r4 = rendered(4);
  ASSERT_EQ(r4.size(), 1u);
  EXPECT_EQ(r4[0].i, 1);
  EXPECT_EQ(r4[0].j, 1);
  EXPECT_EQ(r4[0].d.z, -1.0f);
  EXPECT_GT(r4[0].d.y, 0.0f);
  EXPECT_LT(r4[0].d.y, 1e-6f);
}

TEST(BakeDirections, SixteenSamplesInSinglePrecision) {
  // theta steps of pi/3, phi steps of pi/2; the grazing row theta = pi sees y just above 0.
  struct Expected {
    int32_t i, j;
    float x, y, z;
  } expected[] = {
      {1, 1, -3.78551732e-08f, 0.866025448f, 0.49999997f},
      {2, 1, -3.78551732e-08f, 0.866025388f, -0.50000006f},
      {3, 2, 8.74227766e-08f, 7.64274186e-15f, -1.0f},
      {3, 3, -1.04250613e-15f, 8.74227766e-08f, -1.0f},
  };
  // Values are compared exactly, so a change in precision or rounding fails here. For (3, 2), y is
  // the product of two sines of about -8.74e-8, which is 7.64e-15 and still above 0.
  std::vector<Rendered> r = rendered(16);
  ASSERT_EQ(r.size(), 4u);
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(r[n].i, expected[n].i);
    EXPECT_EQ(r[n].j, expected[n].j);
    EXPECT_EQ(r[n].d.x, expected[n].x) << n;
    EXPECT_EQ(r[n].d.y, expected[n].y) << n;
    EXPECT_EQ(r[n].d.z, expected[n].z) << n;
  }
}
