// The program's Windows entry: everything happens in win_main.
#include <windows.h>

#include "app/entry_point.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  win_main(instance, previous, command_line, show);
}
