// The loading bar: a red bar in a white frame in the middle of the black main window.
// Each call also pumps the window messages and looks at ESC, the only moments of loading
// that do.
#pragma once

// Draws and presents one frame with the bar filled to p (values above 1 count as 1).
// While ESC is down a quit request is posted; loading goes on.
void show_load_progress(float p);
