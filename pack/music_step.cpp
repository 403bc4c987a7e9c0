/*
 * Takes the buffer size from stream 287 and the bytes from stream 288, then opens the music.
 */
#include "pack/music_step.h"

#include "app/music.h"
#include "pack/field_readers.h"
#include "pack/pack_alloc.h"

void load_music_record(ProjectMusic* music) {
  read_u32(287, &music->size);
  music->data = static_cast<uint8_t*>(pack_alloc(music->size, 4, 287));
  read_blob(288, music->data, music->size);
  music_open(music->data, music->size);
}
