// The message loop, one frame per idle turn, on the music's clock.
#pragma once

#include <cstdint>

extern float g_time_offset;
extern float g_last_music_time;
extern uint8_t g_demo_finished;

// Returns when the loop ends: WM_QUIT taken from the queue, or the idle turn in which
// ESC or the end of the music posted a quit (that request stays in the queue).
void run_message_loop();
void frame_tick();
