/*
 * Loads an image from the pack and turns it into a 32-bit texture. The size and component count
 * are read first, because they fix how many bytes the pixel blob must hold; a mismatch rejects the
 * pack. The stored bytes then stay in pixels, while a converted copy goes into level 0 of the
 * texture.
 */
#include "render/stored_texture.h"

#include <d3d9.h>

#include <new>

#include "services/memory_handler.h"
#include "pack/field_readers.h"
#include "pack/pack_alloc.h"
#include "pack/pack_error.h"
#include "render/load_checks.h"
#include "render/render_tables.h"

namespace {

constexpr uint32_t WIDTH_STREAM = 283;
constexpr uint32_t HEIGHT_STREAM = 284;
constexpr uint32_t COMPONENTS_STREAM = 285;
constexpr uint32_t PIXELS_STREAM = 286;

uint32_t stored_texture_number(const StoredTexture* t) {
  const RenderTables tables = g_render_tables.get();
  return record_number(t, tables.stored_textures, tables.stored_texture_count);
}

}  // namespace

uint32_t stored_pixel_to_argb(const uint8_t* s, uint32_t components) {
  switch (components) {
    case 4:
      // The bytes 10 20 30 40 (hex) become 0x40102030: the last byte, alpha, moves to the top.
      return uint32_t{s[3]} << 24 | uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
    case 3:
      return 0xFF000000u | uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
    default:  // a grey from the first byte
      return 0xFF000000u | uint32_t{s[0]} << 16 | uint32_t{s[0]} << 8 | s[0];
  }
}

void StoredTexture::load() {
  read_u32(WIDTH_STREAM, &width);
  read_u32(HEIGHT_STREAM, &height);
  read_u32(COMPONENTS_STREAM, &components);
  uint32_t number = stored_texture_number(this);
  // Every pixel takes at least its first byte.
  if (components == 0) pack_fail(COMPONENTS_STREAM, "stored texture %u has pixels of 0 bytes", number);
  // The product of three u32 fits 96 bits; anything past the heap's limit is refused.
  uint64_t bytes = uint64_t{width} * height;
  // The area of two u32 values fits 64 bits. Testing it first keeps a huge area from reaching the
  // multiplication by components.
  if (bytes > HEAP_BLOCK_MAX || bytes * components > HEAP_BLOCK_MAX) {
    pack_fail(WIDTH_STREAM, "stored texture %u of %u x %u x %u bytes is too large", number, width, height,
              components);
  }
  bytes *= components;
  pixels = static_cast<uint8_t*>(pack_alloc(bytes, 4, WIDTH_STREAM));
  uint32_t length = read_blob(PIXELS_STREAM, pixels, static_cast<uint32_t>(bytes));
  // The length must match exactly, since the conversion below reads every one of these bytes.
  if (length != bytes) {
    pack_fail(PIXELS_STREAM, "stored texture %u of %u x %u x %u holds %u bytes, not %llu", number, width, height,
              components, length, static_cast<unsigned long long>(bytes));
  }

  new (&texture) Texture();
  // If the texture can't be made or locked, loading ends quietly and the record keeps its stored
  // bytes.
  if (!texture.create(width, height, D3DFMT_A8R8G8B8, 0)) return;
  uint32_t* out = texture.lock(0);
  if (!out) return;
  // Only level 0 is written: the mip levels follow it automatically.
  uint32_t count = width * height;
  // Pixel i starts at byte i * components, so with 3 components pixel 2 starts at byte 6. The
  // offset is computed as size_t, not in 32 bits.
  for (uint32_t i = 0; i < count; ++i) out[i] = stored_pixel_to_argb(pixels + size_t{i} * components, components);
  texture.unlock();
}
