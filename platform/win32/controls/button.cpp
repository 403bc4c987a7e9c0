/*
 * Runs push buttons and automatic check boxes through one window procedure. WM_CREATE attaches a
 * ButtonState to the window; mouse, space key and focus messages change its flags and invalidate
 * the window, and WM_PAINT draws from those flags. A click completed by mouse, space or BM_CLICK
 * ends in clicked(), which toggles a check box and then notifies the parent. The handlers return
 * straight after that call, so none of them uses the window or its state once the parent has been
 * told.
 */
#include <windows.h>

#include <algorithm>

#include "platform/win32/canvas.h"
#include "platform/win32/controls/control_look.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

constexpr int CHECK_BOX_SIZE = 13;
constexpr int CHECK_TEXT_GAP = 4;

struct ButtonState : ControlState {
  bool tracking = false;  // mouse button went down on it and is still held
  bool pressed = false;   // drawn pushed in
  bool space_down = false;
  bool focused = false;
  LRESULT check = BST_UNCHECKED;
};

// The cast is unchecked, so it holds only for windows whose control was set by button_proc.
ButtonState* state_of(Window* w) { return w ? static_cast<ButtonState*>(w->control.get()) : nullptr; }

// The button type is a number in the low four style bits, not a set of flags, so it is compared
// whole: BS_AUTOCHECKBOX (3) also has bit 0 set, which is all of BS_DEFPUSHBUTTON (1).
bool is_check_box(const Window* w) { return (w->style & 0xF) == BS_AUTOCHECKBOX; }
bool is_default(const Window* w) { return (w->style & 0xF) == BS_DEFPUSHBUTTON; }

// The classic 7 x 7 check mark, one row per string.
constexpr const char* CHECK_MARK[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};

void paint_push_button(Window* w, ButtonState& s, Canvas& c) {
  const int width = client_width(w), height = client_height(w);
  c.fill(0, 0, width, height, FACE);
  // The default button wears a dark frame around its edge.
  const int d = is_default(w) ? 1 : 0;
  if (d) frame_rect(c, 0, 0, width, height, TEXT);
  // The edge sits inside the default button's frame: at 75 x 23 it starts at 1, 1 and measures 73
  // x 21.
  if (s.pressed) {
    pushed_frame(c, d, d, width - 2 * d, height - 2 * d);
  } else {
    raised_edge(c, d, d, width - 2 * d, height - 2 * d);
  }
  const int shift = s.pressed ? 1 : 0;
  const int text_width = control_text_width(w->title);
  const int cell = control_font().cell_height();
  c.text((width - text_width) / 2 + shift, (height - cell) / 2 + shift, w->title, TEXT, 2, 2, width - 4, height - 4);
  if (s.focused) focus_rect(c, 3, 3, width - 6, height - 6);
}

void paint_check_box(Window* w, ButtonState& s, Canvas& c) {
  const int width = client_width(w), height = client_height(w);
  c.fill(0, 0, width, height, FACE);
  const int box_y = (height - CHECK_BOX_SIZE) / 2;
  c.fill(2, box_y + 2, CHECK_BOX_SIZE - 4, CHECK_BOX_SIZE - 4, s.pressed ? FACE : FIELD);
  sunken_edge(c, 0, box_y, CHECK_BOX_SIZE, CHECK_BOX_SIZE);
  if (s.check == BST_CHECKED) {
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 7; ++col) {
        // The 7 x 7 mark starts three pixels in, which centres it in the box: 3 + 7 + 3 = 13.
        if (CHECK_MARK[row][col] == '#') c.pixel(3 + col, box_y + 3 + row, TEXT);
      }
    }
  }
  const int text_x = CHECK_BOX_SIZE + CHECK_TEXT_GAP;
  const int cell = control_font().cell_height();
  const int text_y = (height - cell) / 2;
  c.text(text_x, text_y, w->title, TEXT, text_x, 0, width - text_x, height);
  if (s.focused) {
    const int text_width = control_text_width(w->title);
    // The rectangle starts one pixel left of the text, so a long label is cut at the window's
    // edge: with width 100 it starts at 16 and is at most 84 wide.
    focus_rect(c, text_x - 1, text_y - 1, std::min(text_width + 2, width - text_x + 1), cell + 2);
  }
}

// A completed click: the check box toggles first, then the parent hears of it.
void clicked(HWND handle) {
  Window* w = find_window(handle);
  if (!w) return;
  if (is_check_box(w)) {
    ButtonState* s = state_of(w);
    s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    invalidate(w, true, false);
  }
  notify_parent(handle, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK button_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = find_window(handle);
  if (!w) return 0;
  ButtonState* s = state_of(w);
  // Past this line the state can be null only in WM_CREATE, so the other cases use it without a
  // check.
  if (!s && message != WM_CREATE) return DefWindowProcA(handle, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      w->control = std::make_unique<ButtonState>();
      return 0;
    case WM_PAINT: {
      Canvas c = canvas_for(w);
      if (is_check_box(w)) {
        paint_check_box(w, *s, c);
      } else {
        paint_push_button(w, *s, c);
      }
      validate(w);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, because both paint routines begin by filling the whole
      // client area.
      return 1;
    case WM_LBUTTONDOWN:
      set_focus(w);
      // Capture keeps mouse messages coming while the pointer is outside, so a release there still
      // ends the tracking.
      set_capture(w);
      s->tracking = true;
      s->pressed = true;
      invalidate(w, true, false);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        bool inside = inside_client(w, lparam_x(lparam), lparam_y(lparam));
        // Dragging off the button lets it pop up and dragging back pushes it in again; it repaints
        // only when that changes.
        if (inside != s->pressed) {
          s->pressed = inside;
          invalidate(w, true, false);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s->tracking) return 0;
      s->tracking = false;
      set_capture(nullptr);
      bool click = inside_client(w, lparam_x(lparam), lparam_y(lparam));
      s->pressed = false;
      invalidate(w, true, false);
      if (click) clicked(handle);
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && !s->tracking) {
        s->space_down = true;
        s->pressed = true;
        invalidate(w, true, false);
      }
      return 0;
    case WM_KEYUP:
      // Space clicks on release, and only if its press was seen here and focus was not lost in
      // between.
      if (wparam == VK_SPACE && s->space_down) {
        s->space_down = false;
        s->pressed = false;
        invalidate(w, true, false);
        clicked(handle);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = message == WM_SETFOCUS;
      if (!s->focused) {
        s->space_down = false;
        // A held mouse button keeps its pushed look here, since mouse tracking goes on without the
        // focus.
        if (!s->tracking) s->pressed = false;
      }
      invalidate(w, true, false);
      return 0;
    case BM_GETCHECK:
      return is_check_box(w) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (is_check_box(w)) {
        // Setting the check from code does not notify the parent; any value but BST_CHECKED clears
        // it.
        s->check = wparam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        invalidate(w, true, false);
      }
      return 0;
    case BM_CLICK:
      clicked(handle);
      return 0;
    default:
      return DefWindowProcA(handle, message, wparam, lparam);
  }
}

}  // namespace platform::win32
