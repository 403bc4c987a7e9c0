/*
 * Draws in one window's client coordinates into the 32-bit buffer of its top-level window.
 * canvas_for and overlay_canvas set up buffer, origin and clip; lines and pixels then go through
 * fill, which adds the origin and cuts to the clip. Text is first drawn as coverage into a
 * temporary image of its visible box, then mixed in colour over the pixels already there.
 */
#include "platform/win32/canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

constexpr int CONTROL_CELL_HEIGHT = 13;

uint32_t mix(uint32_t background, uint32_t colour, uint8_t coverage) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int b = (background >> shift) & 0xFF;
    int c = (colour >> shift) & 0xFF;
    // The 127 takes the sign of the difference, so truncating division rounds to nearest both
    // ways: b = 200, c = 100, coverage 128 gives (-12800 - 127) / 255 = -50, so 150.
    int v = b + ((c - b) * coverage + (c >= b ? 127 : -127)) / 255;
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace

void Canvas::fill(int x, int y, int width, int height, uint32_t rgb) {
  if (!pixels) return;
  const int x0 = std::max(origin_x + x, clip_left), x1 = std::min(origin_x + x + width, clip_right);
  const int y0 = std::max(origin_y + y, clip_top), y1 = std::min(origin_y + y + height, clip_bottom);
  // Relies on the clip lying inside the buffer, as the functions below set it. When nothing is
  // visible x1 may be less than x0; the max makes that an empty range instead of a reversed one.
  for (int py = y0; py < y1; ++py) std::fill(pixels + py * buffer_width + x0, pixels + py * buffer_width + std::max(x0, x1), rgb);
}

void Canvas::hline(int x, int y, int length, uint32_t rgb) { fill(x, y, length, 1, rgb); }

void Canvas::vline(int x, int y, int length, uint32_t rgb) { fill(x, y, 1, length, rgb); }

void Canvas::pixel(int x, int y, uint32_t rgb) { fill(x, y, 1, 1, rgb); }

void Canvas::text(int x, int y, std::string_view s, uint32_t rgb, int box_x, int box_y, int box_width, int box_height) {
  if (!pixels || s.empty()) return;
  const int x0 = std::max({origin_x + box_x, clip_left, 0});
  const int x1 = std::min({origin_x + box_x + box_width, clip_right, buffer_width});
  const int y0 = std::max({origin_y + box_y, clip_top, 0});
  const int y1 = std::min({origin_y + box_y + box_height, clip_bottom, buffer_height});
  if (x0 >= x1 || y0 >= y1) return;
  // Coverage of the visible part, then the colour mixed over what is there.
  const int w = x1 - x0, h = y1 - y0;
  std::vector<uint8_t> coverage(static_cast<size_t>(w) * h, 0);
  text::CoverageCanvas target{coverage.data(), w, h, w, 1, 1};
  // The start is shifted into the temporary image: origin_x 50, x 5 and x0 52 put the text at 3. A
  // negative start is cut by draw.
  control_font().draw(target, text::ClipRect{0, 0, w, h}, origin_x + x - x0, origin_y + y - y0, text::widen_latin1(s));
  for (int py = 0; py < h; ++py) {
    uint32_t* row = pixels + (y0 + py) * buffer_width + x0;
    const uint8_t* cov = coverage.data() + py * w;
    for (int px = 0; px < w; ++px) {
      if (cov[px]) row[px] = mix(row[px], rgb, cov[px]);
    }
  }
}

Canvas canvas_for(Window* window) {
  Canvas c;
  Window* top = top_level_of(window);
  // The default canvas has null pixels, so drawing on it does nothing.
  if (!top || !top->surface) return c;
  TopLevelSurface& s = *top->surface;
  c.pixels = s.pixels.data();
  c.buffer_width = s.width;
  c.buffer_height = s.height;
  POINT o = client_origin_in_top_level(window);
  c.origin_x = o.x;
  c.origin_y = o.y;
  c.clip_left = std::max(0, static_cast<int>(o.x));
  c.clip_top = std::max(0, static_cast<int>(o.y));
  c.clip_right = std::min(s.width, static_cast<int>(o.x) + client_width(window));
  c.clip_bottom = std::min(s.height, static_cast<int>(o.y) + client_height(window));
  // Children draw only inside their parents.
  for (Window* w = window; w && w->parent; w = find_window(w->parent)) {
    Window* p = find_window(w->parent);
    // A parent with no parent of its own is the top level, whose surface bounds are already in the
    // clip.
    if (!p || !p->parent) break;
    POINT po = client_origin_in_top_level(p);
    c.clip_left = std::max(c.clip_left, static_cast<int>(po.x));
    c.clip_top = std::max(c.clip_top, static_cast<int>(po.y));
    c.clip_right = std::min(c.clip_right, static_cast<int>(po.x) + client_width(p));
    c.clip_bottom = std::min(c.clip_bottom, static_cast<int>(po.y) + client_height(p));
  }
  mark_surface_dirty(top);
  return c;
}

Canvas overlay_canvas(Window* window, uint32_t* pixels, int width, int height) {
  Canvas c;
  c.pixels = pixels;
  c.buffer_width = width;
  c.buffer_height = height;
  POINT o = client_origin_in_top_level(window);
  c.origin_x = o.x;
  c.origin_y = o.y;
  // The clip is the whole buffer, not the window, so an overlay can reach beyond its control.
  c.clip_right = width;
  c.clip_bottom = height;
  return c;
}

text::Font& control_font() {
  // Opened on the first call and kept from then on, so its glyph cache is shared by all control
  // text.
  static std::unique_ptr<text::Font> font = text::Font::open(text::FontRequest{"Liberation Sans", 400, false}, CONTROL_CELL_HEIGHT);
  if (!font) {
    std::fprintf(stderr, "qv: no font found for the setup window's controls\n");
    std::abort();
  }
  return *font;
}

int control_text_width(std::string_view s) { return control_font().text_width(text::widen_latin1(s)); }

}  // namespace platform::win32
