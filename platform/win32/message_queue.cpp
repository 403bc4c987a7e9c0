/*
 * Runs the message loop's calls over one shared Queue. PeekMessageA pumps input, then tries each
 * source in turn; raw input gets its target window, coordinates and flags there, through
 * to_message(). When nothing matches, it flushes the surfaces and calls queue_idle(), whose click
 * is picked up by a later call. TranslateMessage posts characters back into the same queue, and
 * DispatchMessageA passes the message to SendMessageA.
 */
#include "platform/win32/message_queue.h"

#include <chrono>
#include <deque>

#include "platform/process.h"
#include "platform/win32/input.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

constexpr UINT SYSTEM_CHAR = 0x0106;  // WM_SYSCHAR

struct Queue {
  std::deque<MSG> posted;
  std::deque<RawInput> input;
  bool quit_pending = false;
  int quit_code = 0;
  POINT cursor{0, 0};  // screen coordinates of the last mouse input
};

Queue& queue() {
  static Queue q;
  return q;
}

// A window counts as visible when neither it nor an ancestor is hidden or being destroyed, so
// hiding a parent also removes its children from hit testing and painting.
bool visible(const Window* window) {
  while (window) {
    if (!(window->style & WS_VISIBLE) || window->destroying) return false;
    window = window->parent ? find_window(window->parent) : nullptr;
  }
  return true;
}

POINT screen_client_origin(const Window* window) {
  const Window* top = top_level_of(const_cast<Window*>(window));
  NonClientInsets in = non_client_insets(top->style, top->ex_style);
  POINT inside = client_origin_in_top_level(window);
  // Adds the top-level window's screen position, its frame and the offset inside it: 100 + 4 + 20
  // puts a control's client area at x = 124.
  return POINT{top->rect.left + in.left + inside.x, top->rect.top + in.top + inside.y};
}

// The deepest visible window under a point given in `window`'s client coordinates;
// later siblings lie on top of earlier ones.
Window* hit_test(Window* window, int x, int y) {
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
    Window* child = find_window(*it);
    if (!child || !visible(child)) continue;
    const RECT& r = child->rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      NonClientInsets in = non_client_insets(child->style, child->ex_style);
      // The point is moved into the child's client coordinates before descending: x = 50 in a
      // child at left 20 with an inset of 2 becomes 28.
      return hit_test(child, x - r.left - in.left, y - r.top - in.top);
    }
  }
  return window;
}

LPARAM point_lparam(int x, int y) {
  // Cutting each value to a WORD first keeps a negative x from spilling into y: (-1, 5) packs as
  // 0x0005FFFF, and lparam_x() reads -1 back.
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(x)) | (static_cast<DWORD>(static_cast<WORD>(y)) << 16));
}

// Turns raw input into the message it makes now; false when its window is gone.
bool to_message(const RawInput& in, MSG* out) {
  Window* top = in.top_level ? find_window(in.top_level) : find_top_level_by_class(in.top_level_class);
  // Raw input belongs to a live top-level window. On false, PeekMessageA drops the input and tries
  // the next.
  if (!top || top->destroying || top->parent) return false;
  *out = MSG{};
  out->time = message_time();
  switch (in.kind) {
    case RawInput::Kind::Close:
      out->hwnd = top->handle;
      out->message = WM_SYSCOMMAND;
      out->wParam = SC_CLOSE;
      break;
    case RawInput::Kind::KeyDown:
    case RawInput::Kind::KeyUp: {
      Window* focus = focus_window();
      // The focus window gets the key when it lies in the top-level window the key arrived at;
      // otherwise that top-level window gets it.
      Window* target = focus && top_level_of(focus) == top ? focus : top;
      const bool up = in.kind == RawInput::Kind::KeyUp;
      out->hwnd = target->handle;
      out->message = in.alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
      out->wParam = static_cast<WPARAM>(in.virtual_key);
      // Bit 0 is a repeat count of one, bit 29 Alt, bit 30 the key was already down, bit 31 a
      // release. A repeat gives 0x40000001 and a release 0xC0000001.
      DWORD flags = 1;
      if (in.alt) flags |= 0x20000000u;
      if (in.repeat || up) flags |= 0x40000000u;
      if (up) flags |= 0x80000000u;
      out->lParam = static_cast<LPARAM>(flags);
      break;
    }
    default: {
      NonClientInsets top_in = non_client_insets(top->style, top->ex_style);
      // Screen coordinates are the common ground here: a capturing window may lie elsewhere, so
      // the point goes to the screen and then back into the target's client area, where it can be
      // negative.
      POINT screen{top->rect.left + top_in.left + in.x, top->rect.top + top_in.top + in.y};
      Window* target = capture_window();
      if (!target) target = hit_test(top, in.x, in.y);
      POINT origin = screen_client_origin(target);
      out->hwnd = target->handle;
      out->message = in.kind == RawInput::Kind::MouseDown ? WM_LBUTTONDOWN
                     : in.kind == RawInput::Kind::MouseUp ? WM_LBUTTONUP
                                                          : WM_MOUSEMOVE;
      bool button = in.kind == RawInput::Kind::MouseDown ||
                    (in.kind == RawInput::Kind::MouseMove && key_down(VK_LBUTTON));
      out->wParam = button ? MK_LBUTTON : 0;
      out->lParam = point_lparam(screen.x - origin.x, screen.y - origin.y);
      out->pt = screen;
      break;
    }
  }
  if (in.kind != RawInput::Kind::MouseMove && in.kind != RawInput::Kind::MouseDown &&
      in.kind != RawInput::Kind::MouseUp) {
    // Keys and close requests carry no position, so they report the last mouse position.
    out->pt = queue().cursor;
  }
  return true;
}

// A null filter accepts everything, -1 accepts messages without a window, and a handle accepts
// that window and its descendants.
bool window_matches(HWND message_window, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return message_window == nullptr;
  for (Window* w = find_window(message_window); w; w = w->parent ? find_window(w->parent) : nullptr) {
    if (w->handle == filter) return true;
  }
  return false;
}

bool range_matches(UINT message, UINT min, UINT max) {
  // Two zeros mean no filter; otherwise both ends are included.
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

Window* next_to_paint(Window* window) {
  if (!visible(window)) return nullptr;
  // A parent is returned before its children, so its background is painted before they draw over
  // it.
  if (window->needs_paint) return window;
  for (HWND child : window->children) {
    if (Window* found = next_to_paint(find_window(child))) return found;
  }
  return nullptr;
}

}  // namespace

void post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = message_time();
  msg.pt = queue().cursor;
  queue().posted.push_back(msg);
}

void queue_input(const RawInput& input) {
  Queue& q = queue();
  // Consecutive moves collapse into the latest, as the real input queue does.
  if (input.kind == RawInput::Kind::MouseMove && !q.input.empty()) {
    // Comparing with the newest entry alone keeps a move before a button press in place; merging
    // past the press would change the order of the input.
    RawInput& last = q.input.back();
    if (last.kind == RawInput::Kind::MouseMove && last.top_level == input.top_level &&
        last.top_level_class == input.top_level_class) {
      last = input;
      return;
    }
  }
  q.input.push_back(input);
}

DWORD message_time() {
  using clock = std::chrono::steady_clock;
  // Time counts from the first call, and the DWORD wraps after about 49.7 days.
  static const clock::time_point start = clock::now();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
}

void reset_message_queue() { queue() = Queue{}; }

}  // namespace platform::win32

using namespace platform::win32;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max, UINT remove) {
  platform::start();
  pump_input();
  Queue& q = queue();
  const bool take = (remove & PM_REMOVE) != 0;

  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!window_matches(it->hwnd, window) || !range_matches(it->message, filter_min, filter_max)) continue;
    if (msg) *msg = *it;
    // Erasing invalidates the iterator, which is fine because the function returns at once.
    if (take) q.posted.erase(it);
    return TRUE;
  }

  while (!q.input.empty()) {
    MSG made{};
    if (!to_message(q.input.front(), &made)) {
      q.input.pop_front();
      continue;
    }
    // The first live input that fails the filter ends the search, so later input cannot overtake
    // it. Input whose window is gone is discarded above even when the caller is just peeking.
    if (!window_matches(made.hwnd, window) || !range_matches(made.message, filter_min, filter_max)) break;
    if (made.message >= WM_MOUSEMOVE && made.message <= WM_LBUTTONUP) q.cursor = made.pt;
    if (msg) *msg = made;
    if (take) q.input.pop_front();
    return TRUE;
  }

  // Quit is reported after matching posted messages and input, so work already waiting is handled
  // first.
  if (q.quit_pending && (window == nullptr || window == reinterpret_cast<HWND>(-1)) &&
      range_matches(WM_QUIT, filter_min, filter_max)) {
    if (msg) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(q.quit_code);
      msg->time = message_time();
      msg->pt = q.cursor;
    }
    if (take) q.quit_pending = false;
    return TRUE;
  }

  if (range_matches(WM_PAINT, filter_min, filter_max)) {
    for (Window* top : top_level_windows()) {
      Window* target = next_to_paint(top);
      if (!target || !window_matches(target->handle, window)) continue;
      if (msg) {
        *msg = MSG{};
        msg->hwnd = target->handle;
        msg->message = WM_PAINT;
        msg->time = message_time();
        msg->pt = q.cursor;
      }
      return TRUE;  // WM_PAINT stays until the window is validated
    }
  }

  // Painted windows are shown once the queue runs empty, so a half-painted window never is.
  flush_surfaces();
  queue_idle();
  return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int ch = character_for_key(static_cast<int>(msg->wParam));
  if (ch == 0) return FALSE;
  // Posted messages come before raw input, so the character is retrieved before the key's release.
  post_message(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : SYSTEM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exit_code) {
  Queue& q = queue();
  // A flag stands in for a message, so a second call before retrieval simply replaces the exit
  // code.
  q.quit_pending = true;
  q.quit_code = exit_code;
}
