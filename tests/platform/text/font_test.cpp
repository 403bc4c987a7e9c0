/*
 * Exercises font lookup, metrics and glyph drawing against a real font file. The fixture pins a
 * made-up face name to that file, so results do not depend on which font the system would choose.
 * Tests open a Font by that name, draw into a zeroed in-memory image through a CoverageCanvas, and
 * then inspect the bytes by sum, by ink bounds or pixel by pixel.
 */
#include "platform/text/font.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using platform::text::ClipRect;
using platform::text::CoverageCanvas;
using platform::text::Font;
using platform::text::FontRequest;

// The exact metrics expected below belong to this font, so the file must be installed at this path
// for the tests to hold.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextPath : public ::testing::Test {
 protected:
  void SetUp() override { platform::text::pin_font("Pinned Face", DEJAVU); }
  // Pins are held outside the fixture, so they are cleared to keep them from reaching later tests.
  void TearDown() override { platform::text::clear_font_pins(); }

  struct Image {
    int width, height;
    std::vector<uint8_t> bytes;
    // The canvas points into bytes, so the image must outlive it and must not be resized while it
    // is in use.
    CoverageCanvas canvas() { return CoverageCanvas{bytes.data(), width, height, width, 1, 1}; }
    uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * width + x]; }
    long sum() const { return std::accumulate(bytes.begin(), bytes.end(), 0L); }
    // Bounding box of non-zero bytes: left, top, right, bottom (half-open).
    ClipRect ink() const {
      // Starts inside out so that the first inked pixel sets all four edges: a single pixel at (7,
      // 3) gives {7, 3, 8, 4}. A blank image keeps left = width and right = 0, which would satisfy
      // plain bounds checks.
      ClipRect r{width, height, 0, 0};
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (at(x, y)) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
      return r;
    }
  };
  static Image blank(int w, int h) { return Image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 0)}; }
};

TEST_F(TextPath, PinnedNamesResolveToTheirFileWhateverTheCase) {
  platform::text::FontFile file;
  // Weight 700 and the italic request must not steer the lookup away from the pinned file.
  ASSERT_TRUE(platform::text::find_font_file(FontRequest{"PINNED face", 700, true}, &file));
  EXPECT_EQ(file.path, DEJAVU);
  // Any other name still finds some face, as the Windows font mapper does.
  ASSERT_TRUE(platform::text::find_font_file(FontRequest{"No Such Face Anywhere", 400, false}, &file));
  EXPECT_FALSE(file.path.empty());
}

TEST_F(TextPath, TheCellHeightIsAscentPlusDescent) {
  for (int cell : {8, 13, 16, 32, 64}) {
    auto font = Font::open(FontRequest{"Pinned Face"}, cell);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->cell_height(), cell);
    EXPECT_EQ(font->ascent() + font->descent(), cell);
    // DejaVu Sans: ascent 1901 of 2384 cell units.
    EXPECT_EQ(font->ascent(), (cell * 1901 * 2 + 2384) / (2 * 2384)) << cell;
    EXPECT_GE(font->underline_thickness(), 1);
  }
}

TEST_F(TextPath, GlyphsStayInsideTheirCellAndWidthsScaleWithTheHeight) {
  auto small = Font::open(FontRequest{"Pinned Face"}, 16);
  auto large = Font::open(FontRequest{"Pinned Face"}, 32);
  const std::u16string text = u"Hxg";
  Image image = blank(100, 60);
  CoverageCanvas canvas = image.canvas();
  // The y passed to draw is the top of the cell, not the baseline, which is why the ink is
  // expected between rows 20 and 36.
  const int advance = small->draw(canvas, ClipRect{0, 0, 100, 60}, 10, 20, text);
  EXPECT_EQ(advance, small->text_width(text));
  ClipRect ink = image.ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + advance + 1);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + 16);
  EXPECT_GT(ink.bottom, 20 + small->ascent());  // the g's descender
  // Hinted advances round per glyph.
  EXPECT_NEAR(large->text_width(text), 2 * small->text_width(text), static_cast<int>(text.size()));
}

TEST_F(TextPath, CoverageCompositesOverWhatIsThere) {
  auto font = Font::open(FontRequest{"Pinned Face"}, 24);
  Image once = blank(40, 30), twice = blank(40, 30);
  CoverageCanvas c1 = once.canvas(), c2 = twice.canvas();
  font->draw(c1, ClipRect{0, 0, 40, 30}, 2, 2, u"A");
  font->draw(c2, ClipRect{0, 0, 40, 30}, 2, 2, u"A");
  font->draw(c2, ClipRect{0, 0, 40, 30}, 2, 2, u"A");
  int partial = 0;
  for (size_t i = 0; i < once.bytes.size(); ++i) {
    const int d = once.bytes[i];
    // The second pass over d: d + (255 - d) * d / 255, rounded.
    EXPECT_EQ(twice.bytes[i], d + ((255 - d) * d + 127) / 255) << i;
    partial += d > 0 && d < 255;
  }
  EXPECT_GT(partial, 0);  // antialiased edges
}

TEST_F(TextPath, DrawingStaysInsideTheClipAndTheCanvas) {
  auto font = Font::open(FontRequest{"Pinned Face"}, 20);
  Image image = blank(30, 20);
  CoverageCanvas canvas = image.canvas();
  // The text starts above and to the left of the canvas, so glyph pixels with negative coordinates
  // have to be dropped before they become an index.
  font->draw(canvas, ClipRect{5, 4, 18, 12}, -3, -2, u"WWWW");
  ClipRect ink = image.ink();
  EXPECT_GE(ink.left, 5);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.right, 18);
  EXPECT_LE(ink.bottom, 12);
  // Without this, a draw that produced nothing would pass the four bounds above.
  EXPECT_GT(image.sum(), 0);
}

// Both weights resolve to the same pinned regular file, so the extra coverage, more than a tenth,
// has to come from the drawing code.
TEST_F(TextPath, MissingBoldIsSynthesised) {
  auto regular = Font::open(FontRequest{"Pinned Face", 400}, 24);
  auto bold = Font::open(FontRequest{"Pinned Face", 700}, 24);
  Image a = blank(120, 30), b = blank(120, 30);
  CoverageCanvas ca = a.canvas(), cb = b.canvas();
  regular->draw(ca, ClipRect{0, 0, 120, 30}, 0, 0, u"Bold");
  bold->draw(cb, ClipRect{0, 0, 120, 30}, 0, 0, u"Bold");
  EXPECT_GT(b.sum(), a.sum() * 11 / 10);
}

TEST_F(TextPath, ABottomUpThreeByteImageGetsTheSameValueInEachChannel) {
  auto font = Font::open(FontRequest{"Pinned Face"}, 16);
  // Rows are padded to a multiple of four bytes: 3 * 20 = 60 needs no padding, while a width of 21
  // would go from 63 to 64.
  const int w = 20, h = 16, stride = (3 * w + 3) & ~3;
  std::vector<uint8_t> dib(static_cast<size_t>(stride) * h, 0);
  // Row 0 of the picture is the last row in memory.
  CoverageCanvas canvas{dib.data() + static_cast<size_t>(stride) * (h - 1), w, h, -stride, 3, 3};
  font->draw(canvas, ClipRect{0, 0, w, h}, 1, 0, u"T");
  Image flat = blank(w, h);
  CoverageCanvas reference = flat.canvas();
  font->draw(reference, ClipRect{0, 0, w, h}, 1, 0, u"T");
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = dib.data() + static_cast<size_t>(stride) * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(row[3 * x], flat.at(x, y)) << x << "," << y;
      ASSERT_EQ(row[3 * x + 1], row[3 * x]);
      ASSERT_EQ(row[3 * x + 2], row[3 * x]);
    }
  }
  // Two blank images would also match, so the reference must contain some ink.
  EXPECT_GT(flat.sum(), 0);
}

TEST(TextWidening, EachByteIsOneUnit) {
  // The byte 0xE9 is negative where char is signed, so it has to be widened as unsigned to give
  // 0x00E9 and not 0xFFE9. The z is not a hex digit, so it ends the escape and stays a character
  // of its own.
  EXPECT_EQ(platform::text::widen_latin1("A\xE9z"), std::u16string(u"A\u00E9z"));
}

}  // namespace
