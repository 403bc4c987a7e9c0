// The music record of the project as loading sees it: its buffer size and data.
#pragma once

#include <cstdint>

struct PackMusic {
  uint32_t size;
  uint8_t* data;
};
using ProjectMusic = PackMusic;

// Reads one music record (buffer size, then the file's bytes into a buffer of that size)
// and opens its stream.
void load_music_record(ProjectMusic* music);
