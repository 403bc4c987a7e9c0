// The program's entry and its fixed start-up order.
#pragma once

#include <windows.h>

// Runs the program from start-up to teardown and ends the process; never returns.
[[noreturn]] void win_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
// Loads the project behind the loading bar, then starts the music (its time 0).
void load_and_start();
