// Process start and end of the platform stand-in. Not part of any real API: the process
// entry starts the platform before it calls WinMain, and the stand-in's own threads
// register how they stop so that ExitProcess and exit both end cleanly.
#pragma once

#include <windef.h>

namespace platform {

// Starts SDL (a real display where there is one, else the offscreen or dummy driver) and
// installs the exit handler. Idempotent; every window-layer call starts it on first use.
void start();

// The pseudo instance handle that the entry passes to WinMain.
HINSTANCE module_instance();

// Runs once, in reverse order of registration, on ExitProcess or exit.
void add_exit_hook(void (*hook)());

}  // namespace platform
