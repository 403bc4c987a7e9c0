/*
 * Shows a small window and polls its messages until a choice ends it, then writes the picked
 * settings into the window handler's globals. The window procedure and the loop share two flags: a
 * button press sets or clears g_setup_accepted and clears g_setup_running, and the loop sees the
 * change once its queue is empty. The controls are read before the window is closed, because
 * closing destroys them. The settings are applied even when the result is false, so the caller has
 * to check the result.
 */
#include "app/setup_dialog.h"

#include <iterator>

#include "app/window_handler.h"

uint8_t g_setup_accepted;
uint8_t g_setup_running;
HWND g_start_button;
HWND g_exit_button;

namespace {

constexpr DWORD CONTROL_STYLE = WS_CHILD | WS_VISIBLE;
constexpr UINT CLASS_RECORD_SIZE = 48;

struct Resolution {
  const char* label;
  uint32_t width;
  uint32_t height;
};
// The combo box entries are inserted in this order, so a selected index is also an index into this
// table.
constexpr Resolution RESOLUTIONS[] = {{"640x480x32", 640, 480}, {"800x600x32", 800, 600}, {"1024x768x32", 1024, 768}};
constexpr const char* MULTISAMPLE_LABELS[] = {"None", "2x", "3x", "4x"};

HWND create_control(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent,
                    HINSTANCE instance) {
  return CreateWindowExA(0, cls, text, style, x, y, w, h, parent, nullptr, instance, nullptr);
}

}  // namespace

LRESULT CALLBACK setup_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    // Ends the dialog's loop through WM_QUIT and leaves g_setup_accepted alone, so closing the
    // window without pressing Start returns false.
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_COMMAND) {
    // For a control's notification lparam holds the control's handle, which tells the two buttons
    // apart; combo boxes send WM_COMMAND too and match neither.
    const HWND sender = reinterpret_cast<HWND>(lparam);
    if (sender == g_start_button) {
      g_setup_accepted = 1;
      g_setup_running = 0;
    } else if (sender == g_exit_button) {
      g_setup_accepted = 0;
      g_setup_running = 0;
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void apply_setup_choices(LRESULT resolution, LRESULT antialiasing, LRESULT fullscreen_check) {
  // CB_GETCURSEL gives -1 when nothing is selected; such an index keeps the size that
  // WindowHandler::init stored.
  if (resolution >= 0 && resolution < static_cast<LRESULT>(std::size(RESOLUTIONS))) {
    g_screen_width = RESOLUTIONS[resolution].width;
    g_screen_height = RESOLUTIONS[resolution].height;
  }
  // Index 0 is None and leaves both globals as they are. The others map to a quality one higher:
  // index 2, labelled 3x, gives quality 3.
  if (antialiasing >= 1 && antialiasing <= 3) {
    g_multisample_type = D3DMULTISAMPLE_NONMASKABLE;
    g_multisample_quality = static_cast<uint32_t>(antialiasing + 1);
  }
  g_fullscreen = fullscreen_check > 0 ? 1 : 0;
}

bool run_setup_dialog(HINSTANCE instance) {
  g_setup_accepted = 0;

  WNDCLASSEXA setup_class{};
  setup_class.cbSize = CLASS_RECORD_SIZE;
  setup_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  setup_class.lpfnWndProc = setup_window_proc;
  setup_class.hInstance = instance;
  // A system colour index needs the added 1 here, since COLOR_SCROLLBAR is 0 and a null brush
  // would mean no background painting.
  setup_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_SCROLLBAR + 1));
  setup_class.lpszClassName = "setup";
  RegisterClassExA(&setup_class);

  const HWND setup = CreateWindowExA(0, "setup", "Setup", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0,
                                     300, 200, nullptr, nullptr, instance, nullptr);
  g_start_button = create_control("Button", "Start", CONTROL_STYLE, 20, 140, 50, 20, setup, instance);
  g_exit_button = create_control("Button", "Exit", CONTROL_STYLE, 100, 140, 50, 20, setup, instance);
  const HWND fullscreen =
      create_control("Button", "Fullscreen", CONTROL_STYLE | BS_AUTOCHECKBOX, 20, 10, 100, 20, setup, instance);
  create_control("Static", "Resolution", CONTROL_STYLE, 20, 50, 90, 16, setup, instance);
  // For a combo box the height of 120 includes the opened list.
  const HWND resolution =
      create_control("ComboBox", nullptr, CONTROL_STYLE | CBS_DROPDOWNLIST, 120, 50, 140, 120, setup, instance);
  for (WPARAM i = 0; i < std::size(RESOLUTIONS); ++i) {
    SendMessageA(resolution, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(RESOLUTIONS[i].label));
  }
  SendMessageA(resolution, CB_SETCURSEL, 0, 0);
  create_control("Static", "AA Multisamples", CONTROL_STYLE, 20, 100, 90, 16, setup, instance);
  const HWND antialiasing =
      create_control("ComboBox", nullptr, CONTROL_STYLE | CBS_DROPDOWNLIST, 120, 100, 140, 120, setup, instance);
  for (WPARAM i = 0; i < std::size(MULTISAMPLE_LABELS); ++i) {
    SendMessageA(antialiasing, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(MULTISAMPLE_LABELS[i]));
  }
  SendMessageA(antialiasing, CB_SETCURSEL, 0, 0);
  UpdateWindow(setup);

  // Polls without waiting: every waiting message is handled before ESC is looked at.
  g_setup_running = 1;
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (msg.message == WM_QUIT) g_setup_running = 0;
      continue;
    }
    if (GetAsyncKeyState(VK_ESCAPE) != 0) g_setup_running = 0;
    if (!g_setup_running) break;
  }

  const LRESULT chosen_resolution = SendMessageA(resolution, CB_GETCURSEL, 0, 0);
  const LRESULT chosen_antialiasing = SendMessageA(antialiasing, CB_GETCURSEL, 0, 0);
  const LRESULT fullscreen_check = SendMessageA(fullscreen, BM_GETCHECK, 0, 0);
  apply_setup_choices(chosen_resolution, chosen_antialiasing, fullscreen_check);

  // Closing destroys the window, whose destruction posts a quit request: drained here
  // so that it never reaches a later loop.
  SendMessageA(setup, WM_CLOSE, 0, 0);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  return g_setup_accepted != 0;
}
