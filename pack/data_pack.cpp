/*
 * Turns the size table into one read cursor per stream, then serves reads by advancing those
 * cursors. pack_index must run before pack_take, which relies on the cursors and end pointer it
 * sets.
 */
#include "pack/data_pack.h"

#include <cstring>

#include "pack/pack_error.h"

const uint8_t* g_pack_cursor[PACK_STREAM_COUNT];
const uint8_t* g_pack_end = nullptr;
static const uint8_t* g_pack_begin = nullptr;

void pack_index(const uint32_t* sizes, size_t pack_bytes) {
  if (!sizes || pack_bytes < PACK_SIZE_TABLE_BYTES) {
    pack_fail(PACK_NO_STREAM, "the size table needs %u bytes but the pack holds %zu",
              PACK_SIZE_TABLE_BYTES, sizes ? pack_bytes : size_t{0});
  }
  const uint8_t* base = reinterpret_cast<const uint8_t*>(sizes);
  // Streams start right behind the table: sizes 10 and 4 put the first at 1192 and the second at
  // 1202. The 64-bit sum cannot wrap on 298 32-bit sizes.
  uint64_t offset = PACK_SIZE_TABLE_BYTES;
  for (uint32_t i = 0; i < PACK_STREAM_COUNT; ++i) {
    uint32_t size;
    std::memcpy(&size, base + 4 * i, 4);
    g_pack_cursor[i] = base + offset;
    offset += size;
    if (offset > pack_bytes) {
      pack_fail(i, "its size of %u bytes reaches past the pack's %zu bytes", size, pack_bytes);
    }
  }
  g_pack_begin = base;
  g_pack_end = base + offset;
}

size_t pack_total_bytes() { return static_cast<size_t>(g_pack_end - g_pack_begin); }

const uint8_t* pack_take(uint32_t stream, uint32_t bytes) {
  if (stream >= PACK_STREAM_COUNT) pack_fail(stream, "no such stream");
  const uint8_t* at = g_pack_cursor[stream];
  // Comparing the bytes left avoids forming a pointer beyond the pack.
  if (static_cast<size_t>(g_pack_end - at) < bytes) {
    pack_fail(stream, "a read of %u bytes passes the end of the pack", bytes);
  }
  g_pack_cursor[stream] = at + bytes;
  return at;
}
