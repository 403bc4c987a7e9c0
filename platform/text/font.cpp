/*
 * Turns text into 8-bit coverage with FreeType. Font::open resolves a request to a file, scales
 * the face so that ascent plus descent fill the requested cell, and settles the line metrics in
 * whole pixels. Measuring and drawing both walk UTF-16 text by code point and take glyphs from the
 * same per-font cache, so a measured width equals the advance that drawing returns. Drawing sets
 * the cached bitmaps on a baseline and composites them into the caller's canvas, clipped to it.
 */
#include "platform/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>

namespace platform::text {

namespace {

// Rounded a * b / c for non-negative operands, in integers so the sizes never depend on
// floating-point evaluation.
long mul_div_round(long a, long b, long c) { return c > 0 ? (a * b * 2 + c) / (c * 2) : 0; }

// Adding 127 rounds the division to nearest: d = 100, c = 128 gives (155 * 128 + 127) / 255 = 78,
// so 178. Full coverage gives exactly 255, so the cast cannot wrap.
uint8_t composite(uint8_t d, uint8_t c) { return static_cast<uint8_t>(d + ((255 - d) * c + 127) / 255); }

ClipRect intersect(ClipRect clip, const CoverageCanvas& canvas) {
  // Rectangles that do not meet give right <= left or bottom <= top; the callers' loops then run
  // zero times.
  return ClipRect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, canvas.width),
                  std::min(clip.bottom, canvas.height)};
}

// Next code point of UTF-16 text; a lone surrogate stands for itself.
char32_t next_code_point(std::u16string_view text, size_t* i) {
  char32_t unit = text[(*i)++];
  // A high surrogate that ends the text has no partner to read, hence the size check.
  if (unit >= 0xD800 && unit < 0xDC00 && *i < text.size()) {
    char32_t low = text[*i];
    if (low >= 0xDC00 && low < 0xE000) {
      ++*i;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return unit;
}

}  // namespace

void fill_rect(CoverageCanvas& canvas, ClipRect rect, uint8_t value) {
  ClipRect r = intersect(rect, canvas);
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* row = canvas.origin + y * canvas.row_step;
    for (int x = r.left; x < r.right; ++x) {
      uint8_t* p = row + x * canvas.pixel_step;
      for (int c = 0; c < canvas.channels; ++c) p[c] = value;
    }
  }
}

std::u16string widen_latin1(std::string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  // Goes through unsigned char because a signed char would widen byte 0xE9 to 0xFFE9 instead of
  // 0x00E9.
  for (char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

std::unique_ptr<Font> Font::open(const FontRequest& request, int cell_height) {
  FontFile file;
  if (!find_font_file(request, &file)) return nullptr;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  // A face may open and still be refused for lacking scalable outlines, so it is released here if
  // it exists.
  if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return nullptr;
  }

  std::unique_ptr<Font> font(new Font());
  font->library_ = library;
  font->face_ = face;
  font->file_path_ = file.path;
  font->cell_height_ = std::max(cell_height, 1);
  // Bold and slant are synthesised only where the file found lacks them; otherwise they would be
  // applied twice.
  font->embolden_ = request.weight >= 700 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  font->oblique_ = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

  // The cell height is ascent plus descent: the Windows metrics of the OS/2 table, or the
  // horizontal header's where there is none.
  const long units_per_em = face->units_per_EM;
  long ascent_units = face->ascender;
  long descent_units = -face->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Version 0xFFFF is FreeType's mark for a face without an OS/2 table.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent_units = os2->usWinAscent;
    descent_units = os2->usWinDescent;
  }
  // At least 1, as it is a divisor. Cell height 13 with 2048 units per em and 2355 cell units
  // gives 13 * 64 * 2048 / 2355 = 724, about 11.3 pixels per em.
  const long cell_units = std::max(ascent_units + descent_units, 1L);
  // Pixels per em in 26.6 fixed point.
  const long size_26_6 = std::max(mul_div_round(font->cell_height_ * 64L, units_per_em, cell_units), 1L);
  // At 72 dpi a point is a pixel, so the size is taken as pixels per em.
  FT_Set_Char_Size(face, 0, size_26_6, 72, 72);
  const long scale_div = units_per_em * 64;
  font->ascent_ = static_cast<int>(mul_div_round(ascent_units, size_26_6, scale_div));

  const long underline_thickness = std::labs(face->underline_thickness);
  font->underline_thickness_ = std::max(1, static_cast<int>(mul_div_round(underline_thickness, size_26_6, scale_div)));
  const int underline_centre = static_cast<int>(mul_div_round(std::labs(face->underline_position), size_26_6, scale_div));
  // The face gives the bar's centre, the field holds its top: half the thickness comes off, and
  // never above the baseline.
  font->underline_offset_ = std::max(0, underline_centre - font->underline_thickness_ / 2);
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    font->strikeout_thickness_ = std::max(1, static_cast<int>(mul_div_round(os2->yStrikeoutSize, size_26_6, scale_div)));
    font->strikeout_offset_ = static_cast<int>(mul_div_round(std::max<long>(os2->yStrikeoutPosition, 0), size_26_6, scale_div));
  } else {
    font->strikeout_thickness_ = font->underline_thickness_;
    font->strikeout_offset_ = font->ascent_ / 3;
  }
  return font;
}

Font::~Font() {
  // The face goes first, since closing the library would destroy it too.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

const Font::Glyph& Font::glyph(char32_t code_point) {
  auto cached = glyphs_.find(code_point);
  if (cached != glyphs_.end()) return cached->second;
  // The entry exists before loading, so a glyph that fails to load stays cached as empty, with no
  // advance and no retry. References into the map survive later insertions.
  Glyph& g = glyphs_[code_point];
  FT_Face face = face_;
  if (FT_Load_Char(face, code_point, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  // Both change the outline, so they must precede rendering; emboldening can also widen the
  // advance, which is read afterwards.
  if (oblique_) FT_GlyphSlot_Oblique(slot);
  if (embolden_) FT_GlyphSlot_Embolden(slot);
  // Rounds 26.6 fixed point to whole pixels: 480 (7.5 pixels) becomes (480 + 32) >> 6 = 8.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bitmap = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bitmap.width);
  g.height = static_cast<int>(bitmap.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row =
        bitmap.pitch >= 0 ? bitmap.buffer + y * bitmap.pitch : bitmap.buffer + (g.height - 1 - y) * -bitmap.pitch;
    std::copy(row, row + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
  }
  return g;
}

int Font::advance(char32_t code_point) { return glyph(code_point).advance; }

int Font::text_width(std::u16string_view text) {
  int width = 0;
  // No increment here: next_code_point moves i by one unit, or two for a surrogate pair.
  for (size_t i = 0; i < text.size();) width += advance(next_code_point(text, &i));
  return width;
}

int Font::draw(CoverageCanvas& canvas, ClipRect clip, int x, int top, std::u16string_view text) {
  const ClipRect r = intersect(clip, canvas);
  const int baseline = top + ascent_;
  int pen = x;
  for (size_t i = 0; i < text.size();) {
    const Glyph& g = glyph(next_code_point(text, &i));
    const int gx = pen + g.left;
    const int gy = baseline - g.top;
    // Only the overlap of glyph and clip is visited: with gx = -2, width 8 and a clip from 0,
    // columns 0 to 5 are drawn from glyph columns 2 to 7.
    const int x0 = std::max(gx, r.left), x1 = std::min(gx + g.width, r.right);
    const int y0 = std::max(gy, r.top), y1 = std::min(gy + g.height, r.bottom);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* src = g.coverage.data() + static_cast<ptrdiff_t>(y - gy) * g.width - gx;
      uint8_t* row = canvas.origin + y * canvas.row_step;
      for (int px = x0; px < x1; ++px) {
        const uint8_t c = src[px];
        if (c == 0) continue;
        uint8_t* p = row + px * canvas.pixel_step;
        for (int ch = 0; ch < canvas.channels; ++ch) p[ch] = composite(p[ch], c);
      }
    }
    // Added even when the glyph is clipped away, so the returned width does not depend on the
    // clip.
    pen += g.advance;
  }
  return pen - x;
}

}  // namespace platform::text
