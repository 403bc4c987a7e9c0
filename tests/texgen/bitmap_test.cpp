// Bitmap operations on small images with literal values: blends by mode and format,
// packing, fills, copies, the box blur and the text layer's read-back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "../math/reference.h"
#include "services/memory_handler.h"
#include "texgen/bitmap.h"
#include "texgen/text_layer.h"

namespace {

// NaN never compares equal, even to itself, so it serves as input only and the expected values
// hold what it turns into.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Sets the arena up only when there is no base yet and never releases it, so tests that run one
// after another share it.
class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_arena_base) {
      ASSERT_TRUE(g_memory_handler.init());
    }
  }
  // The list must hold exactly one float per texel for format 0 and four (r, g, b, a) for format
  // 2. The count check does not stop the copy, so a longer list would write past the pixels.
  Bitmap image(uint32_t w, uint32_t h, uint32_t format, std::vector<float> values) {
    Bitmap b;
    b.init(w, h, format);
    EXPECT_EQ(values.size(), b.value_count());
    std::copy(values.begin(), values.end(), b.pixels);
    return b;
  }
  std::vector<float> values(const Bitmap& b) { return std::vector<float>(b.pixels, b.pixels + b.value_count()); }
};

// Takes a colour byte to the float the bitmap code is expected to produce, so that results can be
// compared exactly and not within a tolerance.
float byte(int b) { return ref::f(b * ref::INV_255); }

}  // namespace

// Each case blends one texel, so a row reads as a formula. An RGBA result has alpha 1 whatever the
// mode and the two input alphas; the source alpha only weights the colour.
TEST_F(BitmapTest, BlendsByModeAndFormat) {
  struct Case {
    const char* name;
    uint32_t format, mode, tint;
    std::vector<float> dst, src, want;
  };
  // This is 128/255, about 0.50196, and not 0.5; the exact comparison would notice the difference.
  const float half = byte(128);
  // In the alpha case red is 0.5 * (1 - 0.5) + 1 * 0.5 = 0.75. Grey alpha mode fades only the
  // destination: the weight is 128/255 * 0.5, about 0.251, and the source's 0.5 is added whole,
  // giving about 0.875. The nested ref::f calls repeat the order of the float roundings, so
  // regrouping them can change the last bit.
  const std::vector<Case> cases = {
      {"replace rgba", 2, 0, 0xFFFFFFFF, {0.2f, 0.4f, 0.6f, 0.3f}, {0.5f, 0.25f, 1, 0.5f}, {0.25f, 0.125f, 0.5f, 1}},
      {"replace with source alpha 0", 2, 0, 0xFFFFFFFF, {0.2f, 0.4f, 0.6f, 0.3f}, {0.5f, 0.25f, 1, 0}, {0, 0, 0, 1}},
      {"alpha rgba", 2, 1, 0xFFFFFFFF, {0.5f, 1, 0, 0}, {1, 0, 0.5f, 0.5f}, {0.75f, 0.5f, 0.25f, 1}},
      {"add rgba, clamped", 2, 2, 0xFFFFFFFF, {0.5f, 0.9f, 0, 0}, {0.5f, 0.5f, 0.25f, 1}, {1, 1, 0.25f, 1}},
      {"subtract rgba, clamped", 2, 3, 0xFFFFFFFF, {0.5f, 0.25f, 1, 0}, {0.25f, 0.5f, 0, 1}, {0.25f, 0, 1, 1}},
      {"mode 6 adds", 2, 6, 0xFFFFFFFF, {0.25f, 0, 0, 0}, {0.5f, 0, 0, 1}, {0.75f, 0, 0, 1}},
      {"tint by channel and alpha", 2, 2, 0x80FF0000, {0, 0, 0, 0}, {1, 1, 1, 1}, {half, 0, 0, 1}},
      {"not a number becomes 0", 2, 2, 0xFFFFFFFF, {NaN, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"replace grey", 0, 0, 0xFFFFFFFF, {0.75f}, {0.25f}, {0.25f}},
      {"alpha grey", 0, 1, 0x80FFFFFF, {0.5f}, {0.5f}, {ref::f(0.5 * double(ref::f(1 - double(ref::f(half * 0.5))))) + 0.5f}},
      {"add grey takes the tint's red", 0, 2, 0x00400000, {0.5f}, {0.5f}, {ref::f(0.5 + double(ref::f(0.5 * double(byte(64)))))}},
      {"subtract grey adds", 0, 3, 0xFFFFFFFF, {0.25f}, {0.5f}, {0.75f}},
      {"grey clamped below", 0, 2, 0xFFFFFFFF, {0.5f}, {-2.0f}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap dst = image(1, 1, c.format, c.dst);
    Bitmap src = image(1, 1, c.format, c.src);
    dst.blend_from(src, c.tint, c.mode);
    EXPECT_EQ(values(dst), c.want);
  }
}

TEST_F(BitmapTest, PacksTruncatedBytes) {
  Bitmap rgba = image(2, 1, 2, {0.5f, 1, 0, 0.25f, 0.999f, 0.1f, 0.2f, 1});
  uint32_t out[2];
  rgba.to_argb(out, true);
  EXPECT_EQ(out[0], 0x3F7FFF00u);
  EXPECT_EQ(out[1], 0xFFFE1933u);
  rgba.to_argb(out, false);
  EXPECT_EQ(out[0], 0xFF7FFF00u);
  // A grey image is alpha: over white, or into the top byte of what is there.
  Bitmap grey = image(2, 1, 0, {0.5f, 1});
  grey.to_argb(out, false);
  EXPECT_EQ(out[0], 0x7FFFFFFFu);
  EXPECT_EQ(out[1], 0xFFFFFFFFu);
  // The old top byte 0x12 must give way to 0x7F while the lower 24 bits stay, so with the flag set
  // the caller's buffer is input as well as output for a grey image.
  out[0] = 0x12345678;
  grey.to_argb(out, true);
  EXPECT_EQ(out[0], 0x7F345678u);
  // Values outside 0..1 keep to their own byte.
  Bitmap wild = image(1, 1, 2, {2, -1, NaN, 1});
  wild.to_argb(out, true);
  // Only alpha is checked, because the point is that the 2 in red must not carry into the byte
  // above it.
  EXPECT_EQ(out[0] >> 24, 0xFFu);
}

TEST_F(BitmapTest, FillsCopiesAndGrey) {
  // Grey is the plain mean of the three channels, (255 + 128 + 0) / 255 / 3, about 0.5007, with no
  // weighting by brightness.
  EXPECT_EQ(colour_to_grey(0x00FF8000), ref::f(double(ref::f(double(byte(255)) + byte(128))) * double(0.33333334f)));
  Bitmap rgba = image(2, 1, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
  // With the flag set, an RGBA fill writes alpha alone and keeps the colours.
  rgba.fill(0x80000000, true);
  EXPECT_EQ(values(rgba), (std::vector<float>{0.1f, 0.2f, 0.3f, byte(128), 0.5f, 0.6f, 0.7f, byte(128)}));
  rgba.fill(0xFF0000FF, false);
  EXPECT_EQ(values(rgba), (std::vector<float>{0, 0, 1, 1, 0, 0, 1, 1}));
  Bitmap grey = image(2, 1, 0, {0.25f, 0.75f});
  grey.copy_alpha_to(rgba);
  EXPECT_EQ(values(rgba), (std::vector<float>{0, 0, 1, 0.25f, 0, 0, 1, 0.75f}));
  // A grey image has a single value, so even with the flag set the fill stores the grey of the
  // colour.
  grey.fill(0xFFFFFFFF, true);
  EXPECT_EQ(values(grey), (std::vector<float>{colour_to_grey(0xFFFFFFFF), colour_to_grey(0xFFFFFFFF)}));
  // A copy never writes past a smaller destination.
  Bitmap small = image(1, 1, 0, {9});
  rgba.copy_to(small);
  // The 9 is replaced by the first texel's red, 0, and not by its alpha, 0.25.
  EXPECT_EQ(values(small), (std::vector<float>{0}));
  // Without pixels everything is a no-op.
  Bitmap empty{};
  // Nothing is asserted for these calls; they pass by returning without touching the missing
  // pixels, whether the empty image is the destination or the source.
  empty.fill(0xFFFFFFFF, false);
  empty.blend_from(grey, 0xFFFFFFFF, 2);
  grey.blend_from(empty, 0xFFFFFFFF, 2);
  empty.box_blur(3, 3);
  empty.copy_to(grey);
}

TEST_F(BitmapTest, ClampUnitSendsNotANumberToZero) {
  // Both infinities clamp like ordinary values out of range; NaN fails every comparison, so it
  // needs a test order that ends at 0.
  float v[] = {1.5f, -0.5f, NaN, 0.25f, INFINITY, -INFINITY};
  clamp_unit(v, 6);
  EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{1, 0, 0, 0.25f, 1, 0}));
}

TEST_F(BitmapTest, BoxBlurAveragesTheClippedWindow) {
  // An impulse in the middle of 3x3: the blur reads only the unblurred copy.
  const std::vector<float> impulse = {0, 0, 0, 0, 9, 0, 0, 0, 0};
  // A window of 0 or 1 covers just the texel itself, so the image must come back unchanged.
  for (uint32_t size : {0u, 1u}) {
    Bitmap b = image(3, 3, 0, impulse);
    b.box_blur(size, size);
    EXPECT_EQ(values(b), impulse) << size;
  }
  Bitmap two = image(3, 3, 0, impulse), three = image(3, 3, 0, impulse);
  // Sizes 2 and 3 both reach one texel to each side, so an even size acts like the next odd one.
  two.box_blur(2, 2);
  three.box_blur(3, 3);
  EXPECT_EQ(values(two), values(three));
  // Corners average the four texels inside the image, edges six, the middle nine.
  const float corner = ref::f(9 * double(ref::f(1 / 4.0))), edge = ref::f(9 * double(ref::f(1 / 6.0))),
              middle = ref::f(9 * double(ref::f(1 / 9.0)));
  EXPECT_EQ(values(three), (std::vector<float>{corner, edge, corner, edge, middle, edge, corner, edge, corner}));
  // A window 3 wide and 1 high.
  Bitmap row = image(3, 3, 0, impulse);
  row.box_blur(3, 1);
  // Only the middle row changes: its ends average two texels, 9/2 = 4.5, and its centre three, 9/3
  // = 3.
  const float third = ref::f(9 * double(ref::f(1 / 3.0))), half = ref::f(9 * 0.5);
  EXPECT_EQ(values(row), (std::vector<float>{0, 0, 0, half, third, half, 0, 0, 0}));
  // Four channels blur channel by channel.
  Bitmap rgba = image(2, 1, 2, {1, 0, 0, 1, 0, 1, 0, 1});
  rgba.box_blur(3, 3);
  EXPECT_EQ(values(rgba), (std::vector<float>{0.5f, 0.5f, 0, 1, 0.5f, 0.5f, 0, 1}));
}

// The DIB lies bottom-up, its rows padded to 4 bytes; only the blue byte counts.
TEST_F(BitmapTest, TextCoverageComesFromTheBlueByteOfTheFlippedPaddedDib) {
  // Rows of 3, 6 and 12 colour bytes need 1, 2 and 0 bytes of padding, so both padded and unpadded
  // rows are covered.
  for (uint32_t w : {1u, 2u, 4u}) {
    SCOPED_TRACE(w);
    const uint32_t h = 2, stride = dib_row_stride(w);
    EXPECT_EQ(stride % 4, 0u);
    EXPECT_GE(stride, w * 3);
    // The filler stays in the padding, where a reader with the wrong stride would pick it up as
    // coverage.
    std::vector<uint8_t> dib(size_t{stride} * h, 0xEE);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = dib.data() + size_t{h - 1 - y} * stride + x * 3;
        // Every texel gets its own value, at most 10 * 3 + 100 = 130, so it fits a byte and a
        // swapped row or column shows.
        p[0] = static_cast<uint8_t>(10 * x + 100 * y);  // blue
        p[1] = 1;
        p[2] = 2;
      }
    Bitmap grey = image(w, h, 0, std::vector<float>(w * h, 0.5f));
    read_text_coverage(grey, dib.data());
    Bitmap rgba = image(w, h, 2, std::vector<float>(w * h * 4, 0.5f));
    read_text_coverage(rgba, dib.data());
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const float v = byte(static_cast<int>(10 * x + 100 * y));
        EXPECT_EQ(grey.pixels[y * w + x], v);
        // An RGBA image becomes white with the coverage in alpha; the 0.5 it started with must be
        // gone from all four channels.
        EXPECT_EQ(std::vector<float>(rgba.pixels + (y * w + x) * 4, rgba.pixels + (y * w + x) * 4 + 4),
                  (std::vector<float>{1, 1, 1, v}));
      }
  }
}

TEST_F(BitmapTest, EmptyTextClearsTheImage) {
  // Both images hold 64 floats, 8 * 8 * 1 here and 4 * 4 * 4 below, and start at 0.5 so that a
  // value left alone would show.
  Bitmap grey = image(8, 8, 0, std::vector<float>(64, 0.5f));
  grey.draw_text(0, 0, 8, "", "DejaVu Sans", 0);
  EXPECT_EQ(values(grey), std::vector<float>(64, 0));
  Bitmap rgba = image(4, 4, 2, std::vector<float>(64, 0.5f));
  // Clearing does not depend on any glyph being drawn: cleared means white with alpha 0 in RGBA,
  // but plain 0 in grey.
  rgba.draw_text(1.0f, 0, 8, "W", "DejaVu Sans", 0);  // the rectangle starts past the image
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(std::vector<float>(rgba.pixels + i * 4, rgba.pixels + i * 4 + 4), (std::vector<float>{1, 1, 1, 0}));
  }
}
