/*
 * Pins the conversion between packed 0xAARRGGBB colours and float vectors (x red, y green, z blue,
 * w alpha) in both directions. Unpacking is compared with each byte times ref::INV_255, rounded to
 * float. Packing runs through a table of ordinary, out-of-range, infinite and NaN inputs.
 */
#include "math/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/math/reference.h"

TEST(Colour, UnpackExample) {
  Vector4 c;
  EXPECT_EQ(colour_to_float4(&c, 0x80FF4000u), &c);
  EXPECT_EQ(c.x, 1.0f);
  EXPECT_EQ(c.y, static_cast<float>(64 * ref::INV_255));
  EXPECT_NEAR(c.y, 0.2509804f, 1e-7f);
  EXPECT_EQ(c.z, 0.0f);
  EXPECT_EQ(c.w, static_cast<float>(128 * ref::INV_255));
  EXPECT_NEAR(c.w, 0.5019608f, 1e-7f);
}

TEST(Colour, UnpackEveryByteInEveryChannel) {
  for (uint32_t b = 0; b < 256; ++b) {
    // Green gets the complement of b and blue gets b ^ 0x5A, so the channels run through all 256
    // values while green and blue differ from their neighbours. For b = 1 the colour is
    // 0x0101FE5B.
    const float expected = ref::f(b * ref::INV_255);  // 8 x 24 bits: exact in double
    Vector4 c;
    colour_to_float4(&c, b << 16 | (255 - b) << 8 | b << 24 | (b ^ 0x5A));
    EXPECT_EQ(ref::bits(c.x), ref::bits(expected)) << b;
    EXPECT_EQ(ref::bits(c.y), ref::bits(ref::f((255 - b) * ref::INV_255))) << b;
    EXPECT_EQ(ref::bits(c.z), ref::bits(ref::f((b ^ 0x5A) * ref::INV_255))) << b;
    EXPECT_EQ(ref::bits(c.w), ref::bits(expected)) << b;
  }
  Vector4 c;
  colour_to_float4(&c, 0xFFFFFFFFu);
  EXPECT_EQ(c.x, 1.0f);
  EXPECT_EQ(c.w, 1.0f);
}

TEST(Colour, PackTruncatesAndClamps) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN channel packs as 0 and leaves the other three alone, while infinities clamp like large
  // numbers. Truncation turns 0.999 * 255 = 254.745 into 0xFE.
  const struct {
    Vector4 in;
    uint32_t out;
  } cases[] = {
      {{1.0f, 0.5f, -0.2f, 2.0f}, 0xFFFF7F00u},  // 127.5 truncates; -0.2 and 2 clamp
      {{0.2f, 0.4f, 0.6f, 0.8f}, 0xCC336699u},   // channel order: a r g b
      {{0.999f, 0.99999994f, 1.0f, 0.0f}, 0x00FEFEFFu},  // only 1.0 reaches 255
      {{-0.0f, 1e-10f, 1.0f / 255.0f * 0.5f, 1.0f}, 0xFF000000u},
      {{inf, -inf, 1e30f, -1e30f}, 0x00FF00FFu},
      {{nan, 1.0f, 1.0f, 1.0f}, 0xFF00FFFFu},
      {{1.0f, nan, 1.0f, 1.0f}, 0xFFFF00FFu},
      {{1.0f, 1.0f, -nan, 1.0f}, 0xFFFFFF00u},
      {{1.0f, 1.0f, 1.0f, nan}, 0x00FFFFFFu},
      {{0.0f, 0.0f, nan, 0.0f}, 0x00000000u},  // nothing of blue may reach alpha's bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float4_to_colour(c.in), c.out)
        << std::hex << c.out << " from " << c.in.x << ", " << c.in.y << ", " << c.in.z << ", "
        << c.in.w;
  }
}

TEST(Colour, OneAndZeroSurviveARoundTrip) {
  Vector4 c;
  colour_to_float4(&c, float4_to_colour(Vector4(1.0f, 0.0f, 1.0f, 0.0f)));
  // Compared by bits so that a zero coming back as -0 fails too.
  EXPECT_EQ(ref::bits(c.x), ref::bits(1.0f));
  EXPECT_EQ(ref::bits(c.y), ref::bits(0.0f));
  EXPECT_EQ(ref::bits(c.z), ref::bits(1.0f));
  EXPECT_EQ(ref::bits(c.w), ref::bits(0.0f));
}
