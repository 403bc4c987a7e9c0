// The texture family as far as loading needs it: every texture of the project is reached
// through a TextureBase, which the texture table and the texture references hold.
#pragma once

#include <cstdint>

struct IDirect3DTexture9;
struct IDirect3DSurface9;

class TextureBase {
 public:
  virtual void bind(uint32_t stage);
  virtual ~TextureBase() = default;
  IDirect3DTexture9* texture = nullptr;
};

class Texture : public TextureBase {
 public:
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
};

class RenderTexture : public TextureBase {
 public:
  IDirect3DSurface9* surface = nullptr;
  IDirect3DSurface9* saved_surface = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  uint32_t usage = 0;
  uint8_t bound_as_depth = 0;
  uint8_t bound = 0;
};
