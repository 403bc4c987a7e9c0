// Placeholder until music playback exists: silence at position 0 that never ends.
#include "app/music.h"

void music_init(HWND) {}
void music_play() {}
void music_stop() {}
void music_shutdown() {}
float music_position_seconds() { return 0.0f; }
bool music_finished() { return false; }
