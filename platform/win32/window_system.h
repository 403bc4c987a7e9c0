// Internal state of the window layer: classes, windows, focus and mouse capture. One
// thread uses it (the program's), so nothing here is locked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::win32 {

struct TopLevelSurface;
struct Canvas;
struct Window;

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  bool built_in = false;
  int live_windows = 0;
};

// Per-window state of a built-in control class.
struct ControlState {
  virtual ~ControlState() = default;
  // Drawn on top of every window when the top-level window is shown (an open list).
  virtual bool has_overlay() const { return false; }
  virtual void draw_overlay(Window*, Canvas&) {}
};

struct Window {
  HWND handle = nullptr;
  WindowClass* window_class = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};  // outer rectangle: screen coordinates for top-level windows, parent client otherwise
  HMENU id = nullptr;
  HWND parent = nullptr;
  std::vector<HWND> children;  // creation order
  bool needs_paint = false;
  bool needs_erase = false;
  bool destroying = false;
  std::unique_ptr<ControlState> control;
  std::unique_ptr<TopLevelSurface> surface;  // top-level windows only
};

// Non-client metrics of the stand-in: caption band, fixed frame, client edge.
constexpr int CAPTION_HEIGHT = 19;
constexpr int FIXED_FRAME = 3;
constexpr int THIN_BORDER = 1;
constexpr int CLIENT_EDGE = 2;

// WS_EX_TOPMOST: kept above every other window (message boxes, over a fullscreen window).
constexpr DWORD TOPMOST_EX_STYLE = 0x00000008;

struct NonClientInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
NonClientInsets non_client_insets(DWORD style, DWORD ex_style);

// The handle registry; handles are never reused.
Window* add_window(std::unique_ptr<Window> window);
void remove_window(HWND handle);
Window* find_window(HWND handle);

// Application classes first, then the built-in control classes; names case-insensitive.
WindowClass* find_class(const char* name);
void reset_classes();
// The first live top-level window of a class (case-insensitive), or NULL.
Window* find_top_level_by_class(const std::string& class_name);
Window* top_level_of(Window* window);
std::vector<Window*> top_level_windows();

int client_width(const Window* window);
int client_height(const Window* window);
// Offset of the window's client origin inside its top-level window's client area.
POINT client_origin_in_top_level(const Window* window);

// Marks a window (and, with `children`, its whole subtree) as needing WM_PAINT.
void invalidate(Window* window, bool erase, bool children);
void validate(Window* window);

// The top-level window that keyboard input goes to: the latest created one still alive.
Window* active_top_level();
void set_active_top_level(Window* window);

// Keyboard focus inside a top-level window; NULL means the top-level window itself.
Window* focus_window();
void set_focus(Window* window);
// The window that receives all mouse input while a button is held (or a list is open).
Window* capture_window();
void set_capture(Window* window);

// System colours used by the built-in controls and the class brushes.
uint32_t system_colour(int index);  // 0x00RRGGBB

// Drops every window, class, queued message and key state (test isolation).
void reset_window_state();

}  // namespace platform::win32
