#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/distance_falloff.h"
#include "scene/texture_mapping.h"

namespace {

TEST(DominantAxis, LargestMagnitudeWithTiesToYThenZ) {
  struct Case {
    Vector3 v;
    uint32_t axis;
  };
  const Case cases[] = {
      {{1, 1, 0}, UV_AXIS_POS_Y},     {{1, 1, 1}, UV_AXIS_POS_Z},     {{-2, 1, 1}, UV_AXIS_NEG_X},
      {{0, 0, -0.0f}, UV_AXIS_POS_Z}, {{3, 0, 0}, UV_AXIS_POS_X},     {{0, -3, 1}, UV_AXIS_NEG_Y},
      {{1, 0, 1}, UV_AXIS_POS_Z},     {{0, 2, -2}, UV_AXIS_NEG_Z},    {{0.5f, -0.5f, 0.1f}, UV_AXIS_NEG_Y},
  };
  for (const Case& c : cases) EXPECT_EQ(dominant_axis(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z;
}

// The position (0.25, 0.75, 0.5) in the unit box on every axis: each axis takes its two
// components, then folds them about 0.5 and doubles.
TEST(UvPlanar, TakesTheAxisComponentsAndFolds) {
  struct Case {
    uint32_t axis;
    float u, v;
  };
  // d = (0.25, 0.75, 0.5) folds to (0.5, 0.5, 1.0).
  const Case cases[] = {{0, 1.0f, 0.5f}, {1, 0.5f, 1.0f}, {2, 0.5f, 0.5f},
                        {3, 1.0f, 0.5f}, {4, 1.0f, 0.5f}, {5, 0.5f, 0.5f}};
  const Vector3 min(-1, 2, 0), extent(4, 2, 2);
  const Vector3 p(-1 + 0.25f * 4, 2 + 0.75f * 2, 0 + 0.5f * 2);
  for (const Case& c : cases) {
    float u = -1, v = -1;
    uv_planar(u, v, p, min, extent, c.axis);
    EXPECT_EQ(u, c.u) << c.axis;
    EXPECT_EQ(v, c.v) << c.axis;
  }
}

TEST(UvBoxProjection, DividesTheMinorComponentsByTheMajorPlusOne) {
  float u, v;
  uv_box_projection(Vector3(0, 0, 1), u, v);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
  uv_box_projection(Vector3(2, 1, 0), u, v);
  EXPECT_EQ(u, 1.0f / 3.0f * 0.5f);
  EXPECT_EQ(v, 0.0f);
  uv_box_projection(Vector3(1, -3, 2), u, v);
  EXPECT_EQ(u, 0.125f);
  EXPECT_EQ(v, 0.25f);
  uv_box_projection(Vector3(1, 1, 1), u, v);  // a tie goes to z
  EXPECT_EQ(u, 0.25f);
  EXPECT_EQ(v, 0.25f);
}

// Every mode of generate_uv on one fixture: the box (0,0,0)-(2,4,2) with centre (1,1,1),
// the position (0.5, 1, 1.5) and the normal (0.6, 0, -0.8).
TEST(GenerateUv, EveryModeAgainstHandComputedCoordinates) {
  const Vector3 min(0, 0, 0), max(2, 4, 2), centre(1, 1, 1);
  const Vector3 position(0.5f, 1, 1.5f);
  const Vector3 normal(0.6f, 0, -0.8f);
  // d = (0.25, 0.25, 0.75), folded (0.5, 0.5, 0.5).
  struct Case {
    uint32_t mode;
    float u, v;
  };
  // Mode 1: (position - centre) normalised is (-0.5, 0, 0.5)/sqrt(0.5).
  const float d_x = -0.5f * (1.0f / std::sqrt(0.5f));
  const float spherical_u = std::asin(d_x) * 0.31830987f + 0.5f;
  // Mode 9: weights 0.6/1.4 and 0.8/1.4 of the +X (d.z, d.y) and +Z (d.x, d.y) mappings.
  const float s = 1.0f / ((0.8f + 0.0f) + 0.6f);
  const float w0 = s * 0.6f, w2 = s * 0.8f;
  const float tri_u = ((0.0f + w0 * 0.5f) + 0.0f * 0.5f) + w2 * 0.5f;
  const float tri_v = ((0.0f + w0 * 0.5f) + 0.0f * 0.5f) + w2 * 0.5f;
  const Case cases[] = {
      {0, 0.5f, 0.5f},                  // extent (2, 4, 2): +Y, (d.x, d.z)
      {1, spherical_u, 0.5f},           // asin(0) = 0
      {2, -7, -9},                      // nothing written
      {3, -0.5f / 1.5f * 0.5f, 0.0f},   // offset (-0.5, 0, 0.5): a tie goes to z, (x, y) / (0.5 + 1)
      {4, 0.6f * 0.5f + 0.5f, 0.5f},    // abs(n.x), n.y
      {5, 0.6f / 1.8f * 0.5f, 0.0f},    // z dominates: (x, y) / (0.8 + 1)
      {6, -7, -9},
      {7, -7, -9},
      {8, 0.5f, 0.5f},                  // -Z: (d.x, d.y)
      {9, tri_u, tri_v},
      {10, -7, -9},
      {255, -7, -9},
  };
  for (const Case& c : cases) {
    float u = -7, v = -9;
    generate_uv(u, v, c.mode, position, normal, min, max, centre);
    EXPECT_EQ(u, c.u) << "mode " << c.mode;
    EXPECT_EQ(v, c.v) << "mode " << c.mode;
  }
}

TEST(GenerateUv, NormalModeAndSphericalExtremes) {
  const Vector3 zero(0, 0, 0), one(1, 1, 1);
  float u, v;
  generate_uv(u, v, UV_FROM_NORMAL, zero, Vector3(-1, 0, 0), zero, one, zero);
  EXPECT_EQ(u, 1.0f);
  EXPECT_EQ(v, 0.5f);
  generate_uv(u, v, UV_FROM_NORMAL, zero, Vector3(0, 1, 0), zero, one, zero);
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(v, 1.0f);
  // On the +X and -X sides of the centre the spherical u reaches 1 and 0.
  uv_spherical(Vector3(3, 0, 0), Vector3(1, 0, 0), u, v);
  EXPECT_FLOAT_EQ(u, 1.0f);
  EXPECT_EQ(v, 0.5f);
  uv_spherical(Vector3(-3, 0, 0), Vector3(1, 0, 0), u, v);
  EXPECT_NEAR(u, 0.0f, 1e-7f);
}

// Mode 0 on a flat grid in the XZ plane picks +Z from its extent (2, 0, 2), whose v is
// d.y = 0 / 0; the triplanar weights of any normal sum to 1.
TEST(GenerateUv, FlatBoxGivesNaNAndTriplanarWeightsSumToOne) {
  float u, v;
  generate_uv(u, v, UV_PLANAR_BOX_AXIS, Vector3(0.5f, 0, 0.5f), Vector3(0, 1, 0), Vector3(-1, 0, -1),
              Vector3(1, 0, 1), Vector3(0, 0, 0));
  EXPECT_FALSE(std::isnan(u));
  EXPECT_TRUE(std::isnan(v));
  // Every planar mapping of the box's middle point gives 1, so the blend gives the weights' sum.
  generate_uv(u, v, UV_TRIPLANAR, Vector3(1, 1, 1), Vector3(0.3f, -0.5f, 0.2f), Vector3(0, 0, 0), Vector3(2, 2, 2),
              Vector3(1, 1, 1));
  EXPECT_FLOAT_EQ(u, 1.0f);
  EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST(DistanceFalloff, LinearToZeroAtTheRadius) {
  const Vector3 c(1, 1, 1);
  EXPECT_EQ(distance_falloff(Vector3(1.5f, 1, 1), c, 2), 0.75f);
  EXPECT_EQ(distance_falloff(c, c, 2), 1.0f);
  EXPECT_EQ(distance_falloff(Vector3(1, 3, 1), c, 2), 0.0f);
  EXPECT_EQ(distance_falloff(Vector3(1, 1, 4), c, 2), 0.0f);
}

}  // namespace
