// The data pack: a table of 298 stream sizes followed by the streams back to back.
// Each stream has its own read position, which only moves forward.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PACK_STREAM_COUNT = 298;
constexpr uint32_t PACK_SIZE_TABLE_BYTES = 4 * PACK_STREAM_COUNT;

// Read position of each stream. A position may run past its own stream into the next
// one's bytes; only the end of the whole pack is a hard limit.
extern const uint8_t* g_pack_cursor[PACK_STREAM_COUNT];
// One past the pack's last byte.
extern const uint8_t* g_pack_end;

// Sets every read position. `pack_bytes` is how many bytes are available from the size
// table on; the table and the streams it announces must fit inside them.
void pack_index(const uint32_t* sizes, size_t pack_bytes);

// The bytes of the whole pack (size table included).
size_t pack_total_bytes();

// Hands out the next `bytes` of a stream and advances its position; a read that would
// pass the end of the pack, or an unknown stream, ends the load.
const uint8_t* pack_take(uint32_t stream, uint32_t bytes);
