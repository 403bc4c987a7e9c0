// Drawing into a top-level window's client pixels, in one window's client coordinates
// and clipped to that window: what the built-in controls paint with.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text/font.h"

namespace platform::win32 {

struct Window;

struct Canvas {
  uint32_t* pixels = nullptr;  // the top-level client buffer, 0x00RRGGBB
  int buffer_width = 0;
  int buffer_height = 0;
  int origin_x = 0;  // the window's client origin in the buffer
  int origin_y = 0;
  int clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;  // buffer coordinates

  // Rectangles are x, y, width, height in the window's client coordinates.
  void fill(int x, int y, int width, int height, uint32_t rgb);
  void hline(int x, int y, int length, uint32_t rgb);
  void vline(int x, int y, int length, uint32_t rgb);
  void pixel(int x, int y, uint32_t rgb);
  // Text of the control font with its cell's top at y, limited to the given box.
  void text(int x, int y, std::string_view text, uint32_t rgb, int box_x, int box_y, int box_width, int box_height);
};

// A canvas over the window's client area; marks its top-level window as painted.
Canvas canvas_for(Window* window);
// A canvas over a composed client buffer, for drawing on top of every window.
Canvas overlay_canvas(Window* window, uint32_t* pixels, int width, int height);

// The controls' face: a sans-serif (Liberation Sans, Arial's metrics) of cell height 13.
text::Font& control_font();
int control_text_width(std::string_view text);

}  // namespace platform::win32
