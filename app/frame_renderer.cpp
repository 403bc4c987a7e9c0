#include "app/frame_renderer.h"

#include "app/window_handler.h"
#include "timeline/effect_list.h"

Camera g_default_camera;
Light g_default_light;

namespace {

constexpr float DEFAULT_ASPECT_RATIO = 1.33f;
constexpr float DEFAULT_FOV = 1.0471976f;  // pi / 3

}  // namespace

void prepare_frame_context(RenderContext* ctx) {
  ctx->reset();
  g_aspect_ratio = DEFAULT_ASPECT_RATIO;
  // Only the field of view survives the first call.
  g_default_camera.set_direction(Vector3(0.0f, 7.0f, 7.0f), Vector3(0.0f, 0.0f, -1.0f), DEFAULT_FOV);
  g_default_camera.look_at_y_up(Vector3(0.0f, 3.0f, 7.0f), Vector3(0.0f, 0.0f, 0.0f));
  // Direction and field of view are never set: they stay zero.
  g_default_light.init(Vector3(10.0f, 10.0f, 10.0f), 0xFFFFFFFF, 10.0f, 100.0f);
  g_default_light.colour = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  ctx->main_light = &g_default_light;
  ctx->current_camera = &g_default_camera;
  ctx->view = g_default_camera.view_matrix();
  ctx->projection = g_default_camera.projection_matrix(g_aspect_ratio, 1.0f);
  ctx->world.set_identity();
}

void render_frame(Project* project, float time, float dt) {
  g_device->BeginScene();
  RenderContext ctx;
  prepare_frame_context(&ctx);
  g_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000, 1.0f, 0);
  // Effects may change the context, the aspect ratio and device states; nothing is restored.
  project->main_timeline.run(&ctx, time, dt);
  g_device->EndScene();
  g_device->Present(nullptr, nullptr, nullptr, nullptr);
}
