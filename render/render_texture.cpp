/*
 * Makes surfaces that drawing can be redirected into and swaps them with the device's current
 * ones. A bind saves the surface it replaces together with a reference to it, and unbind puts that
 * surface back and gives up the reference. Creation either succeeds or ends the process, so
 * callers get no error to test.
 */
#include "render/render_texture.h"

#include <d3d9.h>
#include <windows.h>

#include <cstdlib>

#include "services/device.h"

bool is_depth_format(uint32_t format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D16;
}

static RenderTextureFailureHandler g_failure_handler = nullptr;

void set_render_texture_failure_handler(RenderTextureFailureHandler handler) { g_failure_handler = handler; }

[[noreturn]] static void fail(const char* message) {
  if (g_failure_handler) {
    g_failure_handler(message);
    std::abort();  // a handler that returns has broken its contract
  }
  MessageBoxA(nullptr, message, message, MB_OK);
  std::exit(1);
}

void RenderTexture::create(uint32_t w, uint32_t h, D3DFORMAT f, uint32_t u) {
  width = w;
  height = h;
  format = f;
  usage = u;
  // Earlier pointers are overwritten, not released, so a texture that is made again needs release
  // first.
  texture = nullptr;
  surface = nullptr;
  // A depth surface is created on its own, so texture stays null and there is nothing for a
  // material to sample.
  if (is_depth_format(format)) {
    // One message for all three depth formats.
    if (FAILED(g_device->CreateDepthStencilSurface(width, height, f, D3DMULTISAMPLE_NONE, 0, FALSE, &surface,
                                                   nullptr))) {
      fail("error creating depth stencil D24S8 surface");
    }
  } else {
    if (FAILED(g_device->CreateTexture(width, height, 0, usage | D3DUSAGE_AUTOGENMIPMAP, f, D3DPOOL_DEFAULT, &texture,
                                       nullptr))) {
      fail("error creating render texture");
    }
    // This takes a second reference besides the one on the texture, which is why release gives up
    // both.
    texture->GetSurfaceLevel(0, &surface);
  }
  bound = 0;
}

void RenderTexture::release() {
  if (texture) {
    texture->Release();
    texture = nullptr;
  }
  if (surface) {
    surface->Release();
    surface = nullptr;
  }
}

void RenderTexture::bind_colour() {
  // The device adds a reference to the surface it returns, and unbind releases it. A second bind
  // before the unbind would overwrite saved_surface and lose that reference.
  g_device->GetRenderTarget(0, &saved_surface);
  g_device->SetRenderTarget(0, surface);
  bound_as_depth = 0;
  bound = 1;
}

void RenderTexture::bind_depth() {
  g_device->GetDepthStencilSurface(&saved_surface);
  g_device->SetDepthStencilSurface(surface);
  bound_as_depth = 1;
  bound = 1;
}

void RenderTexture::unbind() {
  // Without a bind there is nothing to put back (and no saved reference to give up).
  if (!bound) return;
  if (bound_as_depth) {
    g_device->SetDepthStencilSurface(saved_surface);
  } else {
    g_device->SetRenderTarget(0, saved_surface);
  }
  // Null when the device had no depth-stencil surface at the time of the bind.
  if (saved_surface) saved_surface->Release();
  saved_surface = nullptr;
  bound = 0;
}
