/*
 * Takes the program from the setup window's choices to a main window with a Direct3D 9 device, and
 * back down again. The choices travel through globals: init stores starting values, the setup
 * dialog may overwrite them, and window creation and make_present_parameters read the result. The
 * window must therefore be created after the dialog, and the device after the window it is
 * attached to.
 */
#include "app/window_handler.h"

#include <cstdlib>
#include <cstring>

#include "app/setup_dialog.h"

WindowHandler g_window_handler;

uint32_t g_screen_width;
uint32_t g_screen_height;
uint8_t g_fullscreen;
uint32_t g_multisample_type;
uint32_t g_multisample_quality;
HINSTANCE g_instance;
WNDCLASSEXA g_main_window_class;
const char* g_window_class_name;
const char* g_window_title;
int32_t g_window_x;
int32_t g_window_y;
HWND g_main_window;

namespace {

const char MAIN_WINDOW_NAME[] = "qv";
// The class record size of the 32-bit platform, as the program stores it.
constexpr UINT CLASS_RECORD_SIZE = 48;

}  // namespace

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // Puts WM_QUIT in the queue, which is what makes run_message_loop return.
      PostQuitMessage(0);
      return 0;
    case WM_QUIT:
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

bool WindowHandler::init(uint32_t width, uint32_t height, HINSTANCE instance) {
  // Only starting values: an accepted setup dialog replaces the size before the window is created.
  g_screen_width = width;
  g_screen_height = height;
  g_instance = instance;
  g_window_x = 0;
  g_window_y = 0;
  g_window_class_name = MAIN_WINDOW_NAME;
  g_window_title = MAIN_WINDOW_NAME;

  std::memset(&g_main_window_class, 0, sizeof(g_main_window_class));
  g_main_window_class.cbSize = CLASS_RECORD_SIZE;
  g_main_window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  g_main_window_class.lpfnWndProc = main_window_proc;
  g_main_window_class.hInstance = instance;
  g_main_window_class.lpszClassName = g_window_class_name;
  if (RegisterClassExA(&g_main_window_class) == 0) return false;

  // Leaving the dialog without Start ends the whole process here, so the caller does not see it as
  // a failed init.
  if (!run_setup_dialog(instance)) std::exit(1);

  // Fullscreen uses a bare popup that can cover the screen; windowed mode gets a caption, a system
  // menu and a sunken edge.
  const DWORD ex_style = g_fullscreen ? 0 : WS_EX_CLIENTEDGE;
  const DWORD style = g_fullscreen ? WS_POPUP | WS_VISIBLE : WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  g_main_window = CreateWindowExA(ex_style, g_window_class_name, g_window_title, style, g_window_x, g_window_y,
                                  static_cast<int>(g_screen_width), static_cast<int>(g_screen_height), nullptr,
                                  nullptr, instance, nullptr);
  if (!g_main_window) return false;

  if (!create_device()) {
    release_device();
    return false;
  }
  return true;
}

D3DPRESENT_PARAMETERS make_present_parameters(D3DFORMAT desktop_format) {
  D3DPRESENT_PARAMETERS pp;
  std::memset(&pp, 0, sizeof(pp));
  pp.BackBufferWidth = g_screen_width;
  pp.BackBufferHeight = g_screen_height;
  // A windowed back buffer follows the desktop's format, while fullscreen sets its own mode and
  // ignores the argument.
  pp.BackBufferFormat = g_fullscreen ? D3DFMT_X8R8G8B8 : desktop_format;
  pp.BackBufferCount = 0;
  pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(g_multisample_type);
  pp.MultiSampleQuality = g_multisample_quality;
  // Direct3D 9 permits multisampling only with the discard swap effect, so this has to stay while
  // antialiasing can be chosen.
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  // With no window named here, the device presents to the focus window given to CreateDevice,
  // g_main_window.
  pp.hDeviceWindow = nullptr;
  pp.Windowed = g_fullscreen ? FALSE : TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  // The stencil bits are needed by the frame clears, which pass D3DCLEAR_STENCIL.
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.Flags = 0;
  pp.FullScreen_RefreshRateInHz = 0;
  pp.PresentationInterval = g_fullscreen ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

// Returns false only when the Direct3D object cannot be made; later failures show a message and
// end the process.
bool WindowHandler::create_device() {
  g_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!g_d3d) return false;

  D3DFORMAT desktop_format = D3DFMT_X8R8G8B8;
  if (!g_fullscreen) {
    D3DDISPLAYMODE mode;
    if (FAILED(g_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
      MessageBoxA(nullptr, "couldnt get displaymode.", "error", MB_OK);
      std::exit(1);
    }
    desktop_format = mode.Format;
  }

  D3DPRESENT_PARAMETERS pp = make_present_parameters(desktop_format);
  if (FAILED(g_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_main_window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &g_device)) ||
      !g_device) {
    MessageBoxA(nullptr, "couldnt create device.", "error", MB_OK);
    std::exit(1);
  }

  SetCursor(nullptr);
  g_device->ShowCursor(FALSE);
  return true;
}

// Clearing each pointer after its release lets this run again, or after a partial set-up, without
// releasing anything twice.
void WindowHandler::release_device() {
  if (g_device) g_device->Release();
  g_device = nullptr;
  if (g_d3d) g_d3d->Release();
  g_d3d = nullptr;
}

bool WindowHandler::shutdown() {
  release_device();
  SendMessageA(g_main_window, WM_DESTROY, 0, 0);
  UnregisterClassA(g_window_class_name, g_main_window_class.hInstance);
  return true;
}
