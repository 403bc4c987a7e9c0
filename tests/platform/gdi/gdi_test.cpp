// The GDI subset: memory contexts, DIB sections, fonts and object selection by their
// documented rules, and DrawTextW's lines, prefixes, clipping, colours and background.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A memory context with a 24-bit bitmap selected into it, released together. The struct owns both
// handles, so it must not be copied: two destructors would release the same ones.
struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  // Belongs to the bitmap and is gone once the bitmap is deleted.
  uint8_t* bits = nullptr;
  int width, height;
  Dib(int w, int h) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height asks for bottom-up rows, which at() depends on when it flips y.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    old_bitmap = SelectObject(dc, bitmap);
  }
  ~Dib() {
    // The bitmap is taken out of the context before it is deleted, and the context goes last
    // because SelectObject still needs it.
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Rows are padded to a multiple of four bytes: width 1 has 3 bytes and takes 4, width 3 has 9
  // and takes 12, width 4 fills 12 exactly.
  int stride() const { return (width * 3 + 3) & ~3; }
  // Pixel (x, y), y = 0 the top row: blue, green, red.
  const uint8_t* at(int x, int y) const { return bits + (height - 1 - y) * stride() + x * 3; }
  // The blue bytes row by row from the top.
  std::vector<uint8_t> blue() const {
    // One channel is enough for text drawn white on black, where the three bytes agree. Going
    // through at() leaves out the row padding.
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(at(x, y)[0]);
    return out;
  }
  // flags is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. The font lives for this
  // call alone, and the result is the height that DrawTextW reports.
  int draw(const std::u16string& text, RECT r, const char* face = "DejaVu Sans", int h = 16, int flags = 0) {
    HFONT font = CreateFontA(h, 0, 0, 0, (flags & 1) ? FW_BOLD : FW_NORMAL, (flags >> 1) & 1, (flags >> 2) & 1,
                             (flags >> 3) & 1, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             0, face);
    HGDIOBJ old_font = SelectObject(dc, font);
    // Format 0 means left and top aligned and clipped to r, with line breaks and & prefixes
    // processed.
    const int height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, 0);
    // The old font goes back first, because DeleteObject fails on a font that is still selected.
    SelectObject(dc, old_font);
    DeleteObject(font);
    return height;
  }
  // The bounding box of non-zero blue bytes: left, top, right, bottom (half-open).
  RECT ink() const {
    // Starts inside out, so that the first lit pixel sets all four sides. With no ink at all the
    // result stays {width, height, 0, 0}.
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y)[0]) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
};

// A black background writes zeros, so a non-zero byte afterwards comes from a glyph. The tests
// that use ink() and blue() count on this.
void white_on_black(HDC dc) {
  SetBkColor(dc, 0);
  SetTextColor(dc, 0x00FFFFFF);
}

}  // namespace

TEST(GdiObjects, SelectionFollowsTheDocumentedRules) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(a && b);
  // dib keeps its bitmap selected in its own context, which is why a is refused it below.
  Dib dib(4, 4);
  // A bitmap lives in one context at a time; selecting returns what was there before.
  EXPECT_EQ(SelectObject(a, dib.bitmap), nullptr);
  HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "DejaVu Sans");
  HGDIOBJ stock_font = SelectObject(a, font);
  ASSERT_NE(stock_font, nullptr);
  EXPECT_EQ(SelectObject(b, font), stock_font) << "a font may be in several contexts";
  EXPECT_EQ(DeleteObject(font), FALSE) << "still selected";
  EXPECT_EQ(SelectObject(a, stock_font), font);
  EXPECT_EQ(SelectObject(b, stock_font), font);
  // The font is now out of both contexts, so the deletion that failed before succeeds.
  EXPECT_EQ(DeleteObject(font), TRUE);
  // Stale handles fail instead of being followed.
  EXPECT_EQ(SelectObject(a, font), nullptr);
  EXPECT_EQ(DeleteObject(font), FALSE);
  EXPECT_EQ(DeleteDC(a), TRUE);
  EXPECT_EQ(DeleteDC(a), FALSE);
  EXPECT_EQ(SetTextColor(a, 0), CLR_INVALID);
  // The setters return the colour that was in force before, which is how the defaults are read
  // here.
  EXPECT_EQ(SetBkColor(b, 0x123456), 0x00FFFFFFu) << "white background by default";
  EXPECT_EQ(SetTextColor(b, 0x00FFFFFF), 0u) << "black text by default";
  EXPECT_EQ(DeleteDC(b), TRUE);
}

TEST(GdiObjects, DibSectionsAreZeroedBottomUpRowsPaddedToFourBytes) {
  // Widths 1 to 4 leave 1, 2, 3 and 0 padding bytes in a row.
  for (int w : {1, 2, 3, 4}) {
    SCOPED_TRACE(w);
    Dib dib(w, 3);
    ASSERT_NE(dib.bits, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(dib.bits, dib.bits + dib.stride() * 3), std::vector<uint8_t>(dib.stride() * 3, 0));
  }
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // A non-null start value makes it visible that a failed call clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << "24 bits only";
  EXPECT_EQ(bits, nullptr);
  // Back to a valid depth, so that the zero width is the one thing left to refuse.
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  DeleteDC(dc);
}

TEST(GdiText, DrawsInsideItsRectangleTopLeftAndClipped) {
  Dib dib(64, 32);
  white_on_black(dib.dc);
  EXPECT_EQ(dib.draw(u"Hxg", RECT{8, 4, 8 + 48, 4 + 16}), 16);
  const RECT ink = dib.ink();
  EXPECT_GE(ink.left, 8);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.bottom, 20);
  EXPECT_LT(ink.left, 12) << "from the rectangle's left";
  // Grey antialiasing: the three bytes agree, and some coverage is partial.
  bool partial = false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* p = dib.at(x, y);
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      partial |= p[0] > 0 && p[0] < 255;
    }
  EXPECT_TRUE(partial);
  // A narrow rectangle cuts the text; one outside the DIB draws nothing.
  Dib cut(64, 32);
  white_on_black(cut.dc);
  cut.draw(u"Hxg", RECT{8, 4, 14, 20});
  EXPECT_LE(cut.ink().right, 14);
  Dib outside(16, 16);
  white_on_black(outside.dc);
  // This rectangle lies to the right of the 16-pixel bitmap and the next one above and to the left
  // of it, so clipping must also handle negative coordinates.
  outside.draw(u"Hxg", RECT{20, 0, 80, 16});
  outside.draw(u"Hxg", RECT{-80, -40, -10, -24});
  EXPECT_EQ(outside.blue(), std::vector<uint8_t>(256, 0));
}

TEST(GdiText, LineBreaksAndMnemonicPrefixes) {
  Dib one(64, 48), two(64, 48);
  white_on_black(one.dc);
  white_on_black(two.dc);
  // CR LF is one break: two cells of 16 give 32, where two breaks would give 48.
  EXPECT_EQ(two.draw(u"H\r\nH", RECT{0, 0, 64, 48}), 32) << "two lines";
  one.draw(u"H", RECT{0, 16, 64, 48});
  // The second line of two is the single line one cell lower.
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 64; ++x) EXPECT_EQ(two.at(x, y)[0], one.at(x, y)[0]) << x << ", " << y;
  // "&&" draws one "&"; "&x" draws x underlined.
  Dib amp(64, 16), plain(64, 16), prefixed(64, 16), underlined(64, 16);
  for (Dib* d : {&amp, &plain, &prefixed, &underlined}) white_on_black(d->dc);
  amp.draw(u"A&&B", RECT{0, 0, 64, 16});
  plain.draw(u"A&B", RECT{0, 0, 64, 16}, "DejaVu Sans", 16, 0);
  EXPECT_NE(amp.blue(), std::vector<uint8_t>(64 * 16, 0));
  prefixed.draw(u"&x", RECT{0, 0, 64, 16});
  // Flag 4 asks for an underlined font, and the & prefix must match it pixel for pixel.
  underlined.draw(u"x", RECT{0, 0, 64, 16}, "DejaVu Sans", 16, 4);
  EXPECT_EQ(prefixed.blue(), underlined.blue());
}

TEST(GdiText, TextColourOverTheOpaqueBackgroundOfTheCells) {
  Dib dib(64, 32);
  SetBkColor(dib.dc, 0x00204080);   // blue 0x20, green 0x40, red 0x80
  SetTextColor(dib.dc, 0x000000FF);  // red
  dib.draw(u"M", RECT{0, 0, 64, 16});
  int text = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* p = dib.at(x, y);
      // The rectangle is 64 wide, but the background is painted behind the text alone. The cell of
      // the M ends by x = 32, and beyond it the bitmap keeps its initial zeros.
      if (y >= 16 || x >= 32) {
        EXPECT_EQ(p[0] | p[1] | p[2], 0) << "outside the glyph's cell: " << x << ", " << y;
      } else if (p[2] == 0xFF && p[0] == 0 && p[1] == 0) {
        ++text;
      }
    }
  EXPECT_GT(text, 0) << "full coverage is the text colour";
  const uint8_t* corner = dib.at(0, 0);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(std::vector<uint8_t>(corner, corner + 3), (std::vector<uint8_t>{0x20, 0x40, 0x80})) << "the cell's background";
}

TEST(GdiText, UnknownFacesAreSubstituted) {
  Dib dib(64, 16);
  white_on_black(dib.dc);
  // No font of this name is expected to exist, so ink here means that another face was used in its
  // place.
  dib.draw(u"Hello", RECT{0, 0, 64, 16}, "No Such Face Anywhere");
  EXPECT_NE(dib.blue(), std::vector<uint8_t>(64 * 16, 0));
}
