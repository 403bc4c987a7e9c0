// Music playback: the music is the program's clock. The Ogg Vorbis file comes from the
// data pack as a Music record and plays through the audio library from memory.
#pragma once

#include <cstdint>

#include <windef.h>

// One music record of the project: the in-memory Ogg Vorbis file, kept for the whole run
// because the stream reads from it.
struct Music {
  uint32_t size;  // byte size of the buffer, from the pack; passed as the file's length
  uint8_t* data;  // zero-filled heap block of `size` bytes holding the file

  // Reads the record from the pack and opens its stream.
  void load();
};

extern uint32_t g_music_stream;  // stream handle, 0 before opening and after shutdown
extern uint8_t g_music_started;
extern uint8_t g_music_playing;

// Initialises sound on the default output device at 44,100 Hz; on failure shows a message
// box and the program runs on without sound.
void music_init(HWND window);
// Creates the stream from an in-memory file; a second call replaces the handle.
void music_open(const void* data, uint32_t length);
// Starts playback from the beginning, once; later calls do nothing.
void music_play();
void music_stop();
// Frees the stream (if any) and the audio library.
void music_shutdown();
// The playback position in seconds, as the audio library reports it.
float music_position_seconds();
// True from one second before the end of the music (and when either value is not a number).
bool music_finished();
