// DrawTextW for the formats the player uses: lines broken at CR and LF, top-left in the
// rectangle and clipped to it, '&' taken as the mnemonic prefix ("&&" draws "&", "&x"
// draws x underlined), tabs drawn as they are. The background mode is opaque: each line's
// cells are first filled with the background colour; the glyphs' coverage then blends the text
// colour over the pixels.
#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_objects.h"

using namespace platform::gdi;
namespace text = platform::text;

namespace {

struct Line {
  std::u16string glyphs;
  std::vector<size_t> underlined;  // indices into glyphs marked by a prefix
};

std::vector<Line> split_lines(std::u16string_view s) {
  std::vector<Line> lines(1);
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
      lines.emplace_back();
      continue;
    }
    Line& line = lines.back();
    if (c == u'&') {
      if (i + 1 >= s.size()) break;  // a prefix with nothing after it draws nothing
      const char16_t next = s[i + 1];
      if (next == u'\r' || next == u'\n') continue;
      ++i;
      if (next != u'&') line.underlined.push_back(line.glyphs.size());
      line.glyphs.push_back(next);
      continue;
    }
    line.glyphs.push_back(c);
  }
  return lines;
}

uint8_t blend_channel(uint8_t d, uint8_t t, uint8_t c) {
  const int delta = (int{t} - int{d}) * c;
  return static_cast<uint8_t>(d + (delta >= 0 ? (delta + 127) / 255 : -((-delta + 127) / 255)));
}

// Fills the part of `r` inside `clip` with one colour.
void fill_colour(DibSection& dib, text::ClipRect r, text::ClipRect clip, COLORREF colour) {
  const int left = std::max(r.left, clip.left), right = std::min(r.right, clip.right);
  const int top = std::max(r.top, clip.top), bottom = std::min(r.bottom, clip.bottom);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      uint8_t* p = dib.pixel(x, y);
      p[0] = static_cast<uint8_t>(colour >> 16);
      p[1] = static_cast<uint8_t>(colour >> 8);
      p[2] = static_cast<uint8_t>(colour);
    }
  }
}

}  // namespace

int WINAPI DrawTextW(HDC dc, LPCWSTR text_units, int count, LPRECT rect, UINT format) {
  DeviceContext* context = device_context(dc);
  if (!context || !text_units || !rect) return 0;
  // Other formats are not part of the stand-in.
  if (format != (DT_TOP | DT_LEFT)) return 0;
  size_t length = 0;
  if (count < 0) {
    while (text_units[length]) ++length;
  } else {
    length = static_cast<size_t>(count);
  }
  FontObject* font_object = context->font;
  text::Font* font = font_object->face();
  if (!font) return 0;
  const int cell = font->cell_height();
  const std::vector<Line> lines = split_lines(std::u16string_view(text_units, length));
  const int height = static_cast<int>(std::min<int64_t>(int64_t{cell} * static_cast<int64_t>(lines.size()), INT32_MAX));

  auto* dib = dynamic_cast<DibSection*>(context->bitmap);
  if (!dib) return height;
  const text::ClipRect clip{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0),
                            std::min<LONG>(rect->right, dib->width), std::min<LONG>(rect->bottom, dib->height)};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return height;

  // One line's coverage, over the clipped rectangle only.
  const int cw = clip.right - clip.left, ch = clip.bottom - clip.top;
  std::vector<uint8_t> coverage(static_cast<size_t>(cw) * ch);
  text::CoverageCanvas canvas{coverage.data(), cw, ch, cw, 1, 1};
  const text::ClipRect local{0, 0, cw, ch};

  int64_t line_top = rect->top;
  for (const Line& line : lines) {
    if (line_top >= clip.bottom) break;
    const int64_t line_bottom = line_top + cell;
    if (line_bottom > clip.top) {
      const int top = static_cast<int>(line_top) - clip.top;
      const int x = static_cast<int>(std::clamp<int64_t>(int64_t{rect->left} - clip.left, -(1 << 30), 1 << 30));
      std::fill(coverage.begin(), coverage.end(), 0);
      const int width = font->draw(canvas, local, x, top, line.glyphs);
      const int baseline = top + font->ascent();
      auto bar = [&](int bar_left, int bar_right, int bar_top, int thickness) {
        text::fill_rect(canvas, text::ClipRect{bar_left, bar_top, bar_right, bar_top + thickness}, 255);
      };
      if (font_object->underline) bar(x, x + width, baseline + font->underline_offset(), font->underline_thickness());
      if (font_object->strike_out) {
        bar(x, x + width, baseline - font->strikeout_offset(), font->strikeout_thickness());
      }
      for (size_t index : line.underlined) {
        const int start = x + font->text_width(std::u16string_view(line.glyphs).substr(0, index));
        bar(start, start + font->advance(line.glyphs[index]), baseline + font->underline_offset(),
            font->underline_thickness());
      }
      fill_colour(*dib, text::ClipRect{static_cast<int>(rect->left), static_cast<int>(line_top),
                                       static_cast<int>(std::min<int64_t>(int64_t{rect->left} + width, INT32_MAX)),
                                       static_cast<int>(line_bottom)},
                  clip, context->background_colour);
      const COLORREF t = context->text_colour;
      for (int y = 0; y < ch; ++y) {
        for (int px = 0; px < cw; ++px) {
          const uint8_t c = coverage[static_cast<size_t>(y) * cw + px];
          if (!c) continue;
          uint8_t* p = dib->pixel(clip.left + px, clip.top + y);
          p[0] = blend_channel(p[0], static_cast<uint8_t>(t >> 16), c);
          p[1] = blend_channel(p[1], static_cast<uint8_t>(t >> 8), c);
          p[2] = blend_channel(p[2], static_cast<uint8_t>(t), c);
        }
      }
    }
    line_top = line_bottom;
  }
  return height;
}
