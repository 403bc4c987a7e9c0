/*
 * Resets the shared aspect ratio, clears colour, depth and stencil between BeginScene and
 * EndScene, and presents the back buffer through the window handler's device.
 */
#include "app/frame_renderer.h"

#include "app/window_handler.h"

float g_aspect_ratio;

namespace {

constexpr float DEFAULT_ASPECT_RATIO = 1.33f;

}  // namespace

void render_frame([[maybe_unused]] Project* project, [[maybe_unused]] float time, [[maybe_unused]] float dt) {
  g_device->BeginScene();
  g_aspect_ratio = DEFAULT_ASPECT_RATIO;
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000, 1.0f, 0);
  g_device->EndScene();
  g_device->Present(nullptr, nullptr, nullptr, nullptr);
}
