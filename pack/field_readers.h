// The record reader: field descriptors and the 32 field readers.
#pragma once

#include <cstdint>
#include <cstring>

#include "pack/ref.h"

constexpr uint32_t FIELD_TYPE_COUNT = 32;

// The schema of one record kind: field types and stream numbers, in record order.
struct FieldDescriptor {
  const uint32_t* types;
  const uint32_t* streams;
  uint32_t count;
};

// Reads one value from `stream`, writes it at `out` and returns the bytes written.
using FieldReader = uint32_t (*)(uint32_t stream, void* out);
extern FieldReader g_field_readers[FIELD_TYPE_COUNT];
// The readers of reference fields and curves come from the layers that know what they
// name; until one is installed, its field type rejects the pack.
void install_field_reader(uint32_t type, FieldReader reader);

// Fills a record field by field, each field right behind the previous one.
void read_fields(const uint32_t* types, const uint32_t* streams, uint32_t count, void* out);
inline void read_fields(const FieldDescriptor& descriptor, void* out) {
  read_fields(descriptor.types, descriptor.streams, descriptor.count, out);
}

uint32_t read_u32(uint32_t stream, void* out);
uint32_t read_u16(uint32_t stream, void* out);
uint32_t read_u8(uint32_t stream, void* out);
uint32_t read_u24(uint32_t stream, void* out);
uint32_t read_unorm8(uint32_t stream, void* out);
uint32_t read_4x32(uint32_t stream, void* out);
uint32_t read_3x32(uint32_t stream, void* out);
uint32_t read_3x24(uint32_t stream, void* out);
uint32_t read_3x16(uint32_t stream, void* out);
uint32_t read_cstring(uint32_t stream, void* out);
uint32_t read_zero(uint32_t stream, void* out);
uint32_t read_point_list(uint32_t stream, void* out);

// A u32 length L, then L bytes copied to `out`; returns L. The length must not exceed
// `capacity`, the room behind `out`.
uint32_t read_blob(uint32_t stream, void* out, uint32_t capacity);
// The field-type form, for callers that know the room is there.
uint32_t read_blob(uint32_t stream, void* out);

// A curve is its header, then per key the key fields and `dimension` words of stream 229.
extern const FieldDescriptor CURVE_HEADER_FIELDS;
extern const FieldDescriptor CURVE_KEY_FIELDS;
constexpr uint32_t CURVE_VALUE_STREAM = 229;

// The pieces a reference reader is made of: the record number, a check of a 0-based one,
// and the slot written with an address (nullptr for none).
uint32_t read_ref_number(uint32_t stream);
uint32_t read_zero_based(uint32_t stream, uint32_t count, const char* kind);
template <typename T>
void put_ref(void* out, T* address) {
  Ref<T> ref(address);
  std::memcpy(out, &ref, 4);
}
[[noreturn]] void fail_ref_outside(uint32_t stream, const char* kind, uint32_t n, uint32_t count);

// A 1-based reference into an array of `count` records: 0 is none.
template <typename T>
uint32_t read_one_based(uint32_t stream, void* out, T* array, uint32_t count, const char* kind) {
  uint32_t n = read_ref_number(stream);
  if (n == 0) {
    put_ref<T>(out, nullptr);
  } else if (n > count) {
    fail_ref_outside(stream, kind, n, count);
  } else {
    put_ref(out, &array[n - 1]);
  }
  return 4;
}
