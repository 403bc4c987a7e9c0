// Where input comes from: SDL's events (with a display) and the test input script.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/testing.h"

namespace platform::win32 {

// Moves waiting SDL events and due script events into the message queue and key table.
void pump_input();
// Called when a retrieval finds the queue empty: starts the default headless script.
void queue_idle();
// Counts a presented frame; script events wait for their frame number.
void note_presented_frame();
uint64_t presented_frames();
void reset_input();
// Replaces the default headless script (an empty script switches it off).
void install_script(std::vector<testing::InputEvent> events);

}  // namespace platform::win32
