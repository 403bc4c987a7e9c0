#include "render/stored_texture.h"

#include "app/memory_handler.h"
#include "pack/field_readers.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"

void StoredTexture::load() {
  read_u32(283, &width);
  read_u32(284, &height);
  read_u32(285, &components);
  // The product of three u32 fits 96 bits; anything past the heap's limit is refused.
  uint64_t bytes = uint64_t{width} * height;
  if (bytes > HEAP_BLOCK_MAX || bytes * components > HEAP_BLOCK_MAX) {
    pack_fail(283, "a stored texture of %u x %u x %u bytes is too large", width, height, components);
  }
  bytes *= components;
  pixels = static_cast<uint8_t*>(pack_alloc(bytes, 4, 283));
  read_blob(286, pixels, static_cast<uint32_t>(bytes));
  texture.width = width;
  texture.height = height;
}
