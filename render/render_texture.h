// A surface that drawing can be redirected into: a colour render target (a texture that
// materials can also sample) or a depth-stencil surface. A bind puts it in place of the
// device's render target 0 or depth-stencil surface; the unbind puts back what it replaced.
#pragma once

#include <cstdint>

#include <d3d9types.h>

#include "render/texture_base.h"

struct IDirect3DSurface9;

// D3DFMT_D24S8, D3DFMT_D24X8 and D3DFMT_D16 make depth-stencil surfaces; every other
// format a colour target.
bool is_depth_format(uint32_t format);

// A render texture that cannot be made ends the process after its message. A handler (for
// the loader fuzzer) receives the message instead and must not return; nullptr restores
// the message box and exit code 1.
using RenderTextureFailureHandler = void (*)(const char* message);
void set_render_texture_failure_handler(RenderTextureFailureHandler handler);

class RenderTexture : public TextureBase {
 public:
  // A target that cannot be made shows its message and ends the process with exit code 1.
  void create(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t usage);
  void release();
  // Binds and unbinds alternate: one saved surface per render texture.
  void bind_colour();
  void bind_depth();
  void unbind();

  IDirect3DSurface9* surface = nullptr;        // level 0 of the texture, or the depth surface
  IDirect3DSurface9* saved_surface = nullptr;  // what the last bind replaced
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;
  uint32_t usage = 0;
  uint8_t bound_as_depth = 0;
  uint8_t bound = 0;
};
