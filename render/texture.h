// A plain texture made and filled by the program: generated and stored textures, the
// built-in white texture, the light baker's read-back. Level 0 is addressed as packed rows
// of width x 4 bytes, 0xAARRGGBB, top row first.
#pragma once

#include <cstdint>

#include <d3d9types.h>

#include "render/texture_base.h"

// The usage that marks a read-back texture (the value of D3DUSAGE_DYNAMIC): one level in
// system memory, no mipmaps.
constexpr uint32_t TEXTURE_USAGE_READ_BACK = 0x200;

class Texture : public TextureBase {
 public:
  // Any usage but the read-back one gives a managed texture with a full, automatically
  // generated mip chain. Level 0 starts all zero. False when the device refuses the texture,
  // which then stays none (binds unbind, locks fail).
  virtual bool create(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t usage);
  // Level 0, or none after the "lock failed" box.
  uint32_t* lock(uint32_t flags);
  void unlock();
  void release();

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;  // asked of the device: 0 for a full chain
};
