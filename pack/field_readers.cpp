/*
 * Turns bytes from the pack's streams into record fields in memory. read_fields walks a schema and
 * calls, for each entry, the reader that g_field_readers holds for its type; the reader takes
 * bytes from the entry's stream and returns how far the record has grown. The integer and vector
 * readers share read_words and differ only in word count and packed width. Other layers replace
 * table entries through install_field_reader, which must happen before a record using those types
 * is read.
 */
#include "pack/field_readers.h"

#include <cstring>

#include "pack/data_pack.h"
#include "pack/pack_error.h"

namespace {

// Builds a little-endian value whatever the host's byte order: bytes 34 12 give 0x1234. Missing
// high bytes stay zero, so nothing is sign-extended. `bytes` may be at most 4.
uint32_t take_uint(uint32_t stream, uint32_t bytes) {
  const uint8_t* p = pack_take(stream, bytes);
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

// Copies bytes because the slot may be unaligned: a blob can have any length, and the next field
// starts right behind it.
void put_word(void* out, uint32_t value) { std::memcpy(out, &value, 4); }

// Returns the bytes written, not those taken: read_3x16 takes 6 and returns 12.
uint32_t read_words(uint32_t stream, void* out, uint32_t words, uint32_t bytes_each) {
  uint8_t* o = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < words; ++i) put_word(o + 4 * i, take_uint(stream, bytes_each));
  return 4 * words;
}

uint32_t read_unresolved(uint32_t stream, void*) {
  pack_fail(stream, "a reference field whose kind has no reader");
}

}  // namespace

uint32_t read_ref_number(uint32_t stream) { return take_uint(stream, 4); }

void fail_ref_outside(uint32_t stream, const char* kind, uint32_t n, uint32_t count) {
  pack_fail(stream, "%s reference %u outside the %u %ss", kind, n, count, kind);
}

uint32_t read_zero_based(uint32_t stream, uint32_t count, const char* kind) {
  uint32_t n = take_uint(stream, 4);
  if (n >= count) fail_ref_outside(stream, kind, n, count);
  return n;
}

uint32_t read_u32(uint32_t stream, void* out) { return read_words(stream, out, 1, 4); }
uint32_t read_u16(uint32_t stream, void* out) { return read_words(stream, out, 1, 2); }
uint32_t read_u8(uint32_t stream, void* out) { return read_words(stream, out, 1, 1); }
uint32_t read_u24(uint32_t stream, void* out) { return read_words(stream, out, 1, 3); }
uint32_t read_4x32(uint32_t stream, void* out) { return read_words(stream, out, 4, 4); }
uint32_t read_3x32(uint32_t stream, void* out) { return read_words(stream, out, 3, 4); }
uint32_t read_3x24(uint32_t stream, void* out) { return read_words(stream, out, 3, 3); }
uint32_t read_3x16(uint32_t stream, void* out) { return read_words(stream, out, 3, 2); }

uint32_t read_unorm8(uint32_t stream, void* out) {
  float scale;
  const uint32_t bits = 0x3B808081u;  // the float nearest 1/255
  std::memcpy(&scale, &bits, 4);
  // For 255 the product rounds to exactly 1.0, so the result covers 0 to 1 inclusive.
  float value = static_cast<float>(take_uint(stream, 1)) * scale;
  std::memcpy(out, &value, 4);
  return 4;
}

uint32_t read_cstring(uint32_t stream, void* out) {
  // Tested here because the next line indexes the read positions before pack_take sees the stream
  // number.
  if (stream >= PACK_STREAM_COUNT) pack_fail(stream, "no such stream");
  const uint8_t* start = g_pack_cursor[stream];
  const void* nul = std::memchr(start, 0, static_cast<size_t>(g_pack_end - start));
  if (!nul) pack_fail(stream, "a string runs to the end of the pack without its NUL");
  uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) + 1;
  pack_take(stream, length);
  // The slot refers to the text inside the pack, not to a copy, so the pack's bytes must outlive
  // the record.
  put_ref(out, reinterpret_cast<const char*>(start));
  return 4;
}

uint32_t read_zero(uint32_t, void* out) {
  put_word(out, 0);
  return 4;
}

// Two points take 25 bytes (a count byte and six words) and write 28, since the count is widened
// to a word.
uint32_t read_point_list(uint32_t stream, void* out) {
  uint32_t count = take_uint(stream, 1);
  put_word(out, count);
  read_words(stream, static_cast<uint8_t*>(out) + 4, 3 * count, 4);
  return 4 + 12 * count;
}

uint32_t read_blob(uint32_t stream, void* out, uint32_t capacity) {
  uint32_t length = take_uint(stream, 4);
  if (length > capacity) {
    pack_fail(stream, "a blob of %u bytes exceeds its %u-byte buffer", length, capacity);
  }
  const uint8_t* bytes = pack_take(stream, length);
  if (length) std::memcpy(out, bytes, length);
  return length;
}

uint32_t read_blob(uint32_t stream, void* out) { return read_blob(stream, out, 0xFFFFFFFFu); }

static constexpr uint32_t kCurveHeaderTypes[] = {1, 1, 1, 1, 1};
static constexpr uint32_t kCurveHeaderStreams[] = {222, 219, 220, 221, 223};
static constexpr uint32_t kCurveKeyTypes[] = {4, 1, 4, 4, 4};
static constexpr uint32_t kCurveKeyStreams[] = {225, 224, 226, 227, 228};
const FieldDescriptor CURVE_HEADER_FIELDS = {kCurveHeaderTypes, kCurveHeaderStreams, 5};
const FieldDescriptor CURVE_KEY_FIELDS = {kCurveKeyTypes, kCurveKeyStreams, 5};

// Reference fields (and curves) start unresolved: the layers that know the records they
// name install their readers.
FieldReader g_field_readers[FIELD_TYPE_COUNT] = {
    read_u32,        read_u32,        read_u16,        read_u8,         read_u32,
    read_u24,        read_u16,        read_unorm8,     read_4x32,       read_3x32,
    read_3x24,       read_3x16,       read_4x32,       read_cstring,    read_unresolved,
    read_zero,       read_unresolved, read_unresolved, read_point_list, read_unresolved,
    read_unresolved, read_unresolved, read_unresolved, read_unresolved, read_unresolved,
    read_unresolved, static_cast<FieldReader>(read_blob), read_unresolved, read_unresolved,
    read_unresolved, read_unresolved, read_unresolved,
};

void install_field_reader(uint32_t type, FieldReader reader) { g_field_readers[type] = reader; }

void read_fields(const uint32_t* types, const uint32_t* streams, uint32_t count, void* out) {
  uint8_t* at = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < count; ++i) {
    // Schema types are checked before they index the reader table. The size of `out` is not known
    // here, so the caller's record must have room for what the schema's readers write.
    if (types[i] >= FIELD_TYPE_COUNT) pack_fail(streams[i], "unknown field type %u", types[i]);
    at += g_field_readers[types[i]](streams[i], at);
  }
}
