// The fifteen effect types: their codes, the classes made for them, the pack layout
// of their parameter blocks; and the descriptors of the stored effect records.
#pragma once

#include <cstdint>

#include "pack/field_readers.h"
#include "timeline/effect.h"

struct EffectTypeInfo {
  uint32_t code;
  uint32_t block_bytes;
  uint32_t field_count;
  const uint32_t* types;
  const uint32_t* streams;
  Effect* (*construct)(void* memory);  // the class of the code, in place
  uint32_t object_bytes;

  // True when bytes [offset, offset + size) all lie in float fields of the block: the
  // only bytes that tracks and modulators may write.
  bool floats_cover(uint32_t offset, uint32_t size) const;
};

// nullptr for a code outside the fifteen.
const EffectTypeInfo* effect_type_info(uint32_t code);

// Constructs the effect of a type code and reads its parameter block.
Effect* create_effect(uint32_t type);

extern const FieldDescriptor EFFECT_HEADER_FIELDS;
extern const FieldDescriptor EFFECT_MODULATOR_FIELDS;
