// Process state shared inside the window layer.
#pragma once

namespace platform::win32 {

// Switches between a real display and SDL's offscreen or dummy driver.
void set_forced_headless(bool headless);

}  // namespace platform::win32
