// The window handler: the setup window's choices, the main window, the Direct3D 9
// object and device, the hidden cursor, and their release at teardown.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdint>

#include "services/device.h"

struct WindowHandler {
  // True when the main window and the device exist. Ends the process itself when the
  // setup window is not accepted and on device errors.
  bool init(uint32_t width, uint32_t height, HINSTANCE instance);
  bool shutdown();
  bool create_device();
  void release_device();
};

extern WindowHandler g_window_handler;

extern uint32_t g_screen_width;
extern uint32_t g_screen_height;
extern uint8_t g_fullscreen;
extern uint32_t g_multisample_type;
extern uint32_t g_multisample_quality;
extern HINSTANCE g_instance;
extern WNDCLASSEXA g_main_window_class;
extern const char* g_window_class_name;
extern const char* g_window_title;
extern int32_t g_window_x;
extern int32_t g_window_y;
extern HWND g_main_window;

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The present parameters of the chosen mode; `desktop_format` is the windowed back-buffer format.
D3DPRESENT_PARAMETERS make_present_parameters(D3DFORMAT desktop_format);
