/*
 * Creates and destroys windows, supplies the default message handling and delivers sent messages.
 * SendMessageA is a direct call into the class procedure, which may destroy windows before it
 * returns, so several steps keep the handle and look the window up again. A new window is
 * registered and linked to its parent before its first message, so its procedure can already use
 * the handle. Destruction runs through destroy_tree, which unregisters the window last.
 */
#include <windows.h>

#include <algorithm>

#include "platform/process.h"
#include "platform/win32/canvas.h"
#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

// The window gets WM_DESTROY before its children are torn down and WM_NCDESTROY after, so a parent
// can still reach its children in the first and has outlived them by the second.
void destroy_tree(Window* window) {
  const HWND handle = window->handle;
  // Set before any message goes out: a handler calling DestroyWindow on this window gets FALSE,
  // and CreateWindowExA refuses new children under it.
  window->destroying = true;
  if (capture_window() == window) set_capture(nullptr);
  SendMessageA(handle, WM_DESTROY, 0, 0);
  // Each child erases itself from window->children, so the loop needs its own copy.
  std::vector<HWND> children = window->children;
  for (HWND child : children) {
    if (Window* c = find_window(child)) destroy_tree(c);
  }
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  if (Window* parent = find_window(window->parent)) {
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
  }
  // UnregisterClassA refuses a class while this count is above zero.
  window->window_class->live_windows--;
  destroy_surface(window);
  // Frees the Window, so nothing may use the pointer after this.
  remove_window(handle);
}

// A class brush is either a system colour index + 1 or nothing (no brush objects exist).
bool brush_colour(HBRUSH brush, uint32_t* rgb) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  // Values 1 to 31 map to colour indexes 0 to 30: a brush of 6 is index 5, the white window
  // colour.
  if (value == 0 || value > 31) return false;
  *rgb = system_colour(static_cast<int>(value) - 1);
  return true;
}

}  // namespace

}  // namespace platform::win32

using namespace platform::win32;

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  platform::start();
  WindowClass* cls = find_class(class_name);
  if (!cls) return nullptr;
  Window* parent_window = nullptr;
  // Without WS_CHILD the parent argument is not looked up and the window becomes top-level.
  if (style & WS_CHILD) {
    parent_window = find_window(parent);
    if (!parent_window || parent_window->destroying) return nullptr;
  }

  auto created = std::make_unique<Window>();
  created->window_class = cls;
  created->title = window_name ? window_name : "";
  created->style = style;
  created->ex_style = ex_style;
  // Negative sizes count as zero, so the rectangle is not inverted.
  created->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  created->id = menu;
  created->parent = parent_window ? parent_window->handle : nullptr;
  Window* window = add_window(std::move(created));
  const HWND handle = window->handle;
  cls->live_windows++;
  if (parent_window) {
    parent_window->children.push_back(handle);
  } else {
    create_surface(window);
    set_active_top_level(window);
  }

  // CREATESTRUCTA lists its members in nearly the reverse of the parameter order: height before
  // width, y before x.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), window_name,
                   class_name, ex_style};
  // Zero from WM_NCCREATE cancels the creation. The handler may already have destroyed the window,
  // hence the lookup.
  if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (Window* w = find_window(handle)) {
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
      destroy_tree(w);
    }
    return nullptr;
  }
  // Only -1 cancels here; zero and other results let the creation go on.
  if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // Children are left out because each visible child was invalidated by its own creation.
  if (Window* w = find_window(handle); w && (w->style & WS_VISIBLE)) invalidate(w, true, false);
  return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
  Window* window = find_window(handle);
  if (!window || window->destroying) return FALSE;
  destroy_tree(window);
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wparam, LPARAM) {
  Window* window = find_window(handle);
  if (!window) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing.
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageA(handle, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 in a child closes the whole top-level window: by default SC_CLOSE becomes WM_CLOSE,
      // which destroys it.
      if (wparam == VK_F4) SendMessageA(top_level_of(window)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_ERASEBKGND: {
      uint32_t rgb = 0;
      if (!brush_colour(window->window_class->background, &rgb)) return 0;
      Canvas canvas = canvas_for(window);
      canvas.fill(0, 0, client_width(window), client_height(window), rgb);
      return 1;
    }
    case WM_PAINT:
      // Erasing comes first because validate() clears needs_erase; the erase handler may destroy
      // the window, hence the second lookup.
      if (window->needs_erase) SendMessageA(handle, WM_ERASEBKGND, 0, 0);
      if (Window* w = find_window(handle)) validate(w);
      return 0;
    default:
      return 0;
  }
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* window = find_window(handle);
  if (!window || !window->window_class->proc) return 0;
  return window->window_class->proc(handle, message, wparam, lparam);
}

BOOL WINAPI UpdateWindow(HWND handle) {
  Window* window = find_window(handle);
  if (!window) return FALSE;
  if (window->needs_paint && (window->style & WS_VISIBLE)) SendMessageA(handle, WM_PAINT, 0, 0);
  return TRUE;
}
