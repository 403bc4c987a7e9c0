// The texture family: every texture a draw can use (the render context's sources and slots,
// the texture table, surfaces, effect parameters) is a TextureBase, bound to a stage by one
// virtual call.
#pragma once

#include <cstdint>

struct IDirect3DTexture9;

class TextureBase {
 public:
  // SetTexture on the stage; a member without a texture unbinds it.
  virtual void bind(uint32_t stage);
  // Releases nothing: textures live for the whole run unless released explicitly.
  virtual ~TextureBase() = default;

  IDirect3DTexture9* texture = nullptr;
};

// The members of the family, so that one include serves every holder of a texture.
#include "render/render_texture.h"
#include "render/texture.h"
