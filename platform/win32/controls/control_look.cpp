/*
 * Builds two-pixel bevels and frames by drawing one ring of lines and a second ring inset by a
 * pixel, plus dotted focus outlines. The remaining helpers unpack mouse coordinates, test them
 * against the client area and send a control's notification to its parent.
 */
#include "platform/win32/controls/control_look.h"

#include "platform/win32/canvas.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

void edge(Canvas& c, int x, int y, int w, int h, uint32_t top_left, uint32_t bottom_right) {
  // The top and left lines stop one pixel short, so both shared corners take the bottom-right
  // colour. With w = 10 the top line covers x to x + 8, and column x + 9 belongs to the right
  // line.
  c.hline(x, y, w - 1, top_left);
  c.vline(x, y, h - 1, top_left);
  c.hline(x, y + h - 1, w, bottom_right);
  c.vline(x + w - 1, y, h, bottom_right);
}

}  // namespace

void raised_edge(Canvas& c, int x, int y, int w, int h) {
  edge(c, x, y, w, h, HIGHLIGHT, DARK_SHADOW);
  edge(c, x + 1, y + 1, w - 2, h - 2, LIGHT, SHADOW);
}

void sunken_edge(Canvas& c, int x, int y, int w, int h) {
  edge(c, x, y, w, h, SHADOW, HIGHLIGHT);
  edge(c, x + 1, y + 1, w - 2, h - 2, DARK_SHADOW, LIGHT);
}

void pushed_frame(Canvas& c, int x, int y, int w, int h) {
  frame_rect(c, x, y, w, h, DARK_SHADOW);
  frame_rect(c, x + 1, y + 1, w - 2, h - 2, SHADOW);
}

void frame_rect(Canvas& c, int x, int y, int w, int h, uint32_t rgb) { edge(c, x, y, w, h, rgb, rgb); }

void focus_rect(Canvas& c, int x, int y, int w, int h) {
  for (int i = 0; i < w; i += 2) {
    c.pixel(x + i, y, TEXT);
    c.pixel(x + i, y + h - 1, TEXT);
  }
  for (int i = 0; i < h; i += 2) {
    c.pixel(x, y + i, TEXT);
    c.pixel(x + w - 1, y + i, TEXT);
  }
}

// The cast to SHORT restores the sign: a captured drag one pixel left of the window arrives as
// 0xFFFF and has to read as -1, not 65535.
int lparam_x(LPARAM lparam) { return static_cast<SHORT>(LOWORD(lparam)); }

int lparam_y(LPARAM lparam) { return static_cast<SHORT>(HIWORD(lparam)); }

bool inside_client(Window* window, int x, int y) {
  return x >= 0 && y >= 0 && x < client_width(window) && y < client_height(window);
}

void notify_parent(HWND control, WORD code) {
  Window* window = find_window(control);
  if (!window || !window->parent) return;
  WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(window->id));
  SendMessageA(window->parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

}  // namespace platform::win32
