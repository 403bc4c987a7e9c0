// The setup window: resolution, fullscreen and antialiasing, Start and Exit.
#pragma once

#include <windows.h>

#include <cstdint>

extern uint8_t g_setup_accepted;
extern uint8_t g_setup_running;
extern HWND g_start_button;
extern HWND g_exit_button;

// Shows the setup window until Start, Exit, ESC or closing it; true when Start was pressed.
bool run_setup_dialog(HINSTANCE instance);
LRESULT CALLBACK setup_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Turns the read-back list indices and check state into the screen size, fullscreen flag
// and multisampling of the window handler.
void apply_setup_choices(LRESULT resolution, LRESULT antialiasing, LRESULT fullscreen_check);
