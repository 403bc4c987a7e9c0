#include <windows.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "platform/present_target.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/win32/message_box_window.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

std::vector<testing::MessageBoxRecord>& message_box_records() {
  static std::vector<testing::MessageBoxRecord> log;
  return log;
}

namespace {

// Keyboard (WM_KEYFIRST..WM_KEYLAST) and mouse (WM_MOUSEFIRST..WM_MOUSELAST) messages.
bool is_input(UINT message) { return (message >= 0x0100 && message <= 0x0109) || (message >= 0x0200 && message <= 0x020E); }

bool inside(HWND handle, HWND box) {
  Window* w = find_window(handle);
  return w && top_level_of(w)->handle == box;
}

// The box's own message loop: other windows' input is dropped (they are disabled while it
// is up), everything else is dispatched. A quit request ends the box and stays queued.
void run_modal(HWND box) {
  while (!message_box_answered(box)) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A short sleep, not SDL's event wait: that wait wakes itself by sending an event to
      // the box's window over a second X connection, and when the answer destroys the box
      // first, that event fails as a BadWindow error, which ends the process.
      SDL_Delay(10);
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (is_input(msg.message) && !inside(msg.hwnd, box)) continue;
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      SendMessageA(box, WM_COMMAND, IDOK, 0);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void show_box(const char* caption, const char* text) {
  SDL_Rect screen{0, 0, 640, 480};
  SDL_GetDisplayBounds(0, &screen);
  Window* active = active_top_level();
  Window* focus = focus_window();
  const HWND previous_active = active ? active->handle : nullptr, previous_focus = focus ? focus->handle : nullptr;
  HWND box = create_message_box(caption, text, screen.w, screen.h);
  if (!box) return;
  run_modal(box);
  DestroyWindow(box);
  if (Window* w = find_window(previous_active)) set_active_top_level(w);
  if (Window* w = find_window(previous_focus)) set_focus(w);
}

}  // namespace

}  // namespace platform::win32

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  platform::start();
  const char* t = text ? text : "";
  const char* c = caption ? caption : "Error";
  std::fprintf(stderr, "MessageBox [%s] %s\n", c, t);
  std::fflush(stderr);
  platform::win32::message_box_records().push_back({t, c});
  if (!platform::is_headless()) platform::win32::show_box(c, t);
  return IDOK;
}
