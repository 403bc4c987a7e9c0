/*
 * Paints a window's title over a face-coloured background and leaves other messages, apart from
 * background erasing, to DefWindowProcA.
 */
#include <windows.h>

#include "platform/win32/canvas.h"
#include "platform/win32/controls/control_look.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

LRESULT CALLBACK static_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = find_window(handle);
  if (!w) return 0;
  switch (message) {
    case WM_PAINT: {
      Canvas c = canvas_for(w);
      c.fill(0, 0, client_width(w), client_height(w), FACE);
      c.text(0, 0, w->title, TEXT, 0, 0, client_width(w), client_height(w));
      // PeekMessageA keeps reporting WM_PAINT while the window needs painting, so without this the
      // message loop would repaint it endlessly.
      validate(w);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcA(handle, message, wparam, lparam);
  }
}

}  // namespace platform::win32
