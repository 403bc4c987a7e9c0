/*
 * Owns the windows in one map keyed by handle, along with the focus, capture and active handles.
 * Those and the parent and child links are handles and not pointers, so a window that has gone is
 * found as null by find_window. Client sizes and offsets are worked out from the outer rectangle
 * and style bits on each call, so there is no cached geometry to update. Painting needs are kept
 * as flags that invalidate() sets and validate() clears.
 */
#include "platform/win32/window_system.h"

#include <algorithm>
#include <map>

#include "platform/win32/message_queue.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/top_level_surface.h"

namespace platform::win32 {

namespace {

struct State {
  // Handles are never reused, so a destroyed window's handle stays invalid.
  uintptr_t next_handle = 0x10010;
  // Handles only grow, so walking the map visits windows in creation order; the choice of the
  // active window and the search by class rely on this.
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

// Registry access used by window.cpp.
Window* add_window(std::unique_ptr<Window> window) {
  State& s = state();
  window->handle = reinterpret_cast<HWND>(s.next_handle);
  s.next_handle += 0x10;
  // The Window itself does not move when its owner goes into the map, so this pointer stays good
  // until the window is removed.
  Window* raw = window.get();
  s.windows[reinterpret_cast<uintptr_t>(raw->handle)] = std::move(window);
  return raw;
}

void remove_window(HWND handle) {
  State& s = state();
  if (s.focus == handle) s.focus = nullptr;
  if (s.capture == handle) s.capture = nullptr;
  // Erased before the search below, so the departing window cannot be chosen as active again.
  s.windows.erase(reinterpret_cast<uintptr_t>(handle));
  if (s.active == handle) {
    s.active = nullptr;
    for (auto& [key, window] : s.windows) {
      // There is no break, so the last match wins, which is the newest window. If 0x10030 goes
      // while 0x10010 and 0x10020 remain, 0x10020 becomes active.
      if (!window->parent && !window->destroying) s.active = window->handle;
    }
  }
}

Window* active_top_level() { return find_window(state().active); }

void set_active_top_level(Window* window) { state().active = window ? window->handle : nullptr; }

// A captioned window with a client edge has 3 + 2 = 5 at the sides and bottom and 5 + 19 = 24 at
// the top, so an outer size of 200x100 leaves a client area of 190x71.
NonClientInsets non_client_insets(DWORD style, DWORD ex_style) {
  NonClientInsets in;
  int frame = 0;
  if (style & WS_DLGFRAME) {
    frame = FIXED_FRAME;
  } else if (style & WS_BORDER) {
    frame = THIN_BORDER;
  }
  int edge = (ex_style & WS_EX_CLIENTEDGE) ? CLIENT_EDGE : 0;
  in.left = in.right = in.bottom = frame + edge;
  in.top = frame + edge + ((style & WS_CAPTION) == WS_CAPTION ? CAPTION_HEIGHT : 0);
  return in;
}

// A null handle finds nothing, since handles start at 0x10010.
Window* find_window(HWND handle) {
  State& s = state();
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(handle));
  return it == s.windows.end() ? nullptr : it->second.get();
}

Window* find_top_level_by_class(const std::string& class_name) {
  // The name is resolved to one class record and windows are compared by pointer, so windows of a
  // control class hidden by the program's class do not match.
  WindowClass* cls = find_class(class_name.c_str());
  if (!cls) return nullptr;
  for (auto& [key, window] : state().windows) {
    if (window->window_class == cls && !window->parent && !window->destroying) return window.get();
  }
  return nullptr;
}

// Gives null if a parent on the way up is no longer registered.
Window* top_level_of(Window* window) {
  while (window && window->parent) window = find_window(window->parent);
  return window;
}

// Includes windows that are being destroyed. The pointers last only until a window is removed, so
// do not keep the list across messages.
std::vector<Window*> top_level_windows() {
  std::vector<Window*> result;
  for (auto& [key, window] : state().windows) {
    if (!window->parent) result.push_back(window.get());
  }
  return result;
}

int client_width(const Window* window) {
  NonClientInsets in = non_client_insets(window->style, window->ex_style);
  return std::max(0, static_cast<int>(window->rect.right - window->rect.left) - in.left - in.right);
}

int client_height(const Window* window) {
  NonClientInsets in = non_client_insets(window->style, window->ex_style);
  return std::max(0, static_cast<int>(window->rect.bottom - window->rect.top) - in.top - in.bottom);
}

// The loop stops at the top-level window, whose own insets do not count. A child at left 10 with a
// client edge of 2, inside a borderless child at left 20, gives x = 32.
POINT client_origin_in_top_level(const Window* window) {
  POINT p{0, 0};
  while (window && window->parent) {
    NonClientInsets in = non_client_insets(window->style, window->ex_style);
    p.x += window->rect.left + in.left;
    p.y += window->rect.top + in.top;
    window = find_window(window->parent);
  }
  return p;
}

void invalidate(Window* window, bool erase, bool children) {
  if (!window || window->destroying) return;
  window->needs_paint = true;
  // An earlier request to erase is kept even if this call does not ask for one.
  window->needs_erase = window->needs_erase || erase;
  if (children) {
    for (HWND child : window->children) invalidate(find_window(child), erase, true);
  }
}

void validate(Window* window) {
  if (!window) return;
  window->needs_paint = false;
  window->needs_erase = false;
}

Window* focus_window() { return find_window(state().focus); }

void set_focus(Window* window) {
  State& s = state();
  HWND next = window ? window->handle : nullptr;
  // Setting the same focus again sends no messages.
  if (s.focus == next) return;
  HWND previous = s.focus;
  // Stored before the messages go out, so handlers that ask for the focus see the new window.
  s.focus = next;
  if (previous && find_window(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  // The WM_KILLFOCUS handler may have destroyed this window; SendMessageA then finds nothing and
  // returns 0.
  if (next) SendMessageA(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

Window* capture_window() { return find_window(state().capture); }

void set_capture(Window* window) { state().capture = window ? window->handle : nullptr; }

uint32_t system_colour(int index) {
  switch (index) {
    case 0:   // COLOR_SCROLLBAR
    case 4:   // COLOR_MENU
    case 15:  // COLOR_3DFACE
    case 22:  // COLOR_3DLIGHT
      return 0xD4D0C8;
    case 5:   // COLOR_WINDOW
    case 14:  // COLOR_HIGHLIGHTTEXT
    case 20:  // COLOR_3DHILIGHT
      return 0xFFFFFF;
    case 13:  // COLOR_HIGHLIGHT
      return 0x0A246A;
    case 16:  // COLOR_3DSHADOW
    case 17:  // COLOR_GRAYTEXT
      return 0x808080;
    case 21:  // COLOR_3DDKSHADOW
      return 0x404040;
    case 1:   // COLOR_BACKGROUND
      return 0x3A6EA5;
    default:  // COLOR_WINDOWTEXT, COLOR_BTNTEXT and the rest
      return 0x000000;
  }
}

void reset_window_state() {
  State& s = state();
  // No WM_DESTROY is sent here, so window procedures do not run. Windows go before the classes
  // they point at.
  for (auto& [key, window] : s.windows) destroy_surface(window.get());
  s.windows.clear();
  s.focus = nullptr;
  s.capture = nullptr;
  s.active = nullptr;
  reset_classes();
  reset_message_queue();
  reset_keyboard();
}

}  // namespace platform::win32
