// The classic look shared by the controls: 3D edges, focus rectangles, notifications.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::win32 {

struct Canvas;
struct Window;

constexpr uint32_t FACE = 0xD4D0C8;
constexpr uint32_t HIGHLIGHT = 0xFFFFFF;
constexpr uint32_t SHADOW = 0x808080;
constexpr uint32_t DARK_SHADOW = 0x404040;
constexpr uint32_t LIGHT = 0xD4D0C8;
constexpr uint32_t TEXT = 0x000000;
constexpr uint32_t FIELD = 0xFFFFFF;
constexpr uint32_t SELECTION = 0x0A246A;
constexpr uint32_t SELECTION_TEXT = 0xFFFFFF;

void raised_edge(Canvas& canvas, int x, int y, int width, int height);
void sunken_edge(Canvas& canvas, int x, int y, int width, int height);
void pushed_frame(Canvas& canvas, int x, int y, int width, int height);
void focus_rect(Canvas& canvas, int x, int y, int width, int height);
void frame_rect(Canvas& canvas, int x, int y, int width, int height, uint32_t rgb);

int lparam_x(LPARAM lparam);
int lparam_y(LPARAM lparam);
bool inside_client(Window* window, int x, int y);

// WM_COMMAND to the parent with the control's id, the code and the control's handle.
void notify_parent(HWND control, WORD code);

}  // namespace platform::win32
