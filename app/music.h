// Music playback: the music is the program's clock.
#pragma once

#include <windef.h>

void music_init(HWND window);
void music_play();
void music_stop();
void music_shutdown();
float music_position_seconds();
bool music_finished();
