#include "app/music.h"

#include <bass.h>
#include <windows.h>

#include "pack/field_readers.h"
#include "pack/pack_alloc.h"

uint32_t g_music_stream = 0;
uint8_t g_music_started = 0;
uint8_t g_music_playing = 0;

namespace {

constexpr uint32_t MUSIC_SIZE_STREAM = 287;
constexpr uint32_t MUSIC_FILE_STREAM = 288;

}  // namespace

void Music::load() {
  read_u32(MUSIC_SIZE_STREAM, &size);
  // A zero-filled heap block; a size the heap cannot provide, or a file longer than the
  // buffer, ends the load with a message instead of writing where there is no room.
  data = static_cast<uint8_t*>(pack_alloc(size, 4, MUSIC_SIZE_STREAM));
  read_blob(MUSIC_FILE_STREAM, data, size);
  music_open(data, size);
}

void music_init(HWND window) {
  if (!BASS_Init(-1, 44100, 0, window)) {
    MessageBoxA(NULL, "Error: Can't initialise sound device. maybe BASS has screwed up.", "Error", MB_OK);
    return;
  }
  BASS_Start();
}

void music_open(const void* data, uint32_t length) {
  g_music_stream = BASS_StreamCreateFile(TRUE, data, 0, length, BASS_STREAM_PRESCAN);
}

void music_play() {
  if (g_music_started) return;
  BASS_StreamPlay(g_music_stream, TRUE, 0);
  g_music_playing = 1;
  g_music_started = 1;
}

void music_stop() {
  BASS_ChannelStop(g_music_stream);
  g_music_playing = 0;
  g_music_started = 0;
}

void music_shutdown() {
  if (g_music_stream != 0) {
    BASS_ChannelStop(g_music_stream);
    BASS_StreamFree(g_music_stream);
    g_music_stream = 0;
  }
  BASS_Free();
}

float music_position_seconds() {
  return BASS_ChannelBytes2Seconds(g_music_stream, BASS_ChannelGetPosition(g_music_stream));
}

bool music_finished() {
  float length = BASS_ChannelBytes2Seconds(g_music_stream, BASS_StreamGetLength(g_music_stream));
  float position = music_position_seconds();
  // Written as "not (greater)" so that a NaN on either side counts as finished.
  return !(length - 1.0f > position);
}
