// The window a message box shows: the classic frame and caption band drawn by itself (so
// they look the same with and without a window manager), the text and a default OK button.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The system dialog class the box is made of.
constexpr const char* MESSAGE_BOX_CLASS = "#32770";

LRESULT CALLBACK message_box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Creates the box centred on a screen of the given size, visible, with its OK button focused.
HWND create_message_box(const std::string& caption, const std::string& text, int screen_width, int screen_height);
// True once OK was pressed or the box was asked to close.
bool message_box_answered(HWND box);

}  // namespace platform::win32
