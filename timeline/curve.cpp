#include "timeline/curve.h"

#include <cstddef>

#include "pack/pack_alloc.h"

// read_fields fills the first five words of a curve and of a key.
static_assert(offsetof(Curve, target_offset) == 16 && offsetof(CurveKey, bias) == 16);
static_assert(offsetof(CurveKey, values) == 20);

void Curve::alloc_keys() {
  keys = static_cast<CurveKey*>(pack_alloc(uint64_t{key_count} * sizeof(CurveKey), 4, 219));
  for (uint32_t i = 0; i < key_count; ++i) {
    keys[i].prev = i > 0 ? &keys[i - 1] : nullptr;
    keys[i].next = i + 1 < key_count ? &keys[i + 1] : nullptr;
  }
}
