/*
 * Sets the state that later drawing uses, or plays another list. Each render copies its parameter
 * block, applies it to the context or device and then calls Effect::render, so the children draw
 * under that state. The target and viewport effects undo theirs in post_render; the camera, light,
 * shader vector and texture slot effects leave theirs in the context for whatever renders next.
 */
#include "timeline/state_effects.h"

#include "services/device.h"
#include "math/float_to_int.h"
#include "render/camera.h"
#include "render/render_context.h"
#include "render/render_target.h"
#include "timeline/effect_colour.h"
#include "timeline/effect_list.h"

void ListInstanceEffect::render(RenderContext* ctx, float t, float dt) {
  const ListInstanceParams p = block<ListInstanceParams>();
  // The list runs on the list_time parameter, not on t, so a track can hold it still or play it
  // backwards. It draws before this effect's children.
  if (p.list) p.list->run(ctx, p.list_time, dt);
  Effect::render(ctx, t, dt);
}

void CameraEffect::render(RenderContext* ctx, float t, float dt) {
  const CameraParams p = block<CameraParams>();
  g_aspect_ratio = p.aspect;
  // Of the first call only the field of view lasts.
  camera_.set_direction(p.eye, Vector3(1.0f, 0.0f, 0.0f), p.fov);
  camera_.look_at_y_up(p.eye, p.target);
  ctx->view = camera_.view_matrix();
  ctx->projection = camera_.projection_matrix(g_aspect_ratio, 1.0f);
  // The context keeps a pointer, so the camera is a member that outlives this call; the same holds
  // for light_ below.
  ctx->current_camera = &camera_;
  ctx->eye_position = p.eye;
  Effect::render(ctx, t, dt);
}

void LightEffect::render(RenderContext* ctx, float t, float dt) {
  const LightParams p = block<LightParams>();
  light_.colour = p.colour;
  light_.position = p.position;
  Vector3 direction;
  vec3_sub(&direction, p.target, p.position);
  direction.normalize();
  light_.direction = direction;
  light_.range = p.range;
  light_.fov = p.fov;
  ctx->main_light = &light_;
  // main_light points at light_, so readers see the halved colour. The halving does not build up,
  // since the colour is copied afresh from the block at each render.
  light_.colour.multiply(Vector4(0.5f, 0.5f, 0.5f, 0.5f));
  // A slot out of range is skipped, and the light still serves as the main light.
  if (p.slot < LIGHT_SLOT_COUNT) ctx->light_slots[p.slot] = &light_;
  Effect::render(ctx, t, dt);
}

DWORD clear_flags(uint32_t index) {
  constexpr DWORD T = D3DCLEAR_TARGET, Z = D3DCLEAR_ZBUFFER, S = D3DCLEAR_STENCIL;
  constexpr DWORD kFlags[] = {0, T, T | Z, T | S, T | Z | S, Z, S, Z | S};
  // Index 4 clears target, depth and stencil; index 0 and anything from 8 up give no flags.
  return index < 8 ? kFlags[index] : 0;
}

void ClearEffect::render(RenderContext* ctx, float t, float dt) {
  const ClearParams p = block<ClearParams>();
  g_device->Clear(0, nullptr, clear_flags(p.flag_index), pack_effect_colour(p.colour), p.depth, p.stencil);
  Effect::render(ctx, t, dt);
}

void RenderTargetEffect::render(RenderContext* ctx, float t, float dt) {
  const RenderTargetParams p = block<RenderTargetParams>();
  if (p.target) {
    // Mode 1 binds colour alone, mode 2 depth alone, any other value both. post_render repeats
    // these tests so that it unbinds what was bound here.
    if (p.mode != 2) p.target->colour.bind_colour();
    if (p.mode != 1) p.target->depth.bind_depth();
  }
  Effect::render(ctx, t, dt);
}

void RenderTargetEffect::post_render(RenderContext* ctx, float t, float dt) {
  const RenderTargetParams p = block<RenderTargetParams>();
  if (p.target) {
    if (p.mode != 1) p.target->depth.unbind();
    if (p.mode != 2) {
      RenderTexture& colour = p.target->colour;
      colour.unbind();
      // The children's render calls have finished by now, so the smaller levels are built from
      // what they drew.
      if (p.rebuild_mipmaps && colour.texture) {
        colour.texture->SetAutoGenFilterType(D3DTEXF_LINEAR);
        colour.texture->GenerateMipSubLevels();
      }
    }
  }
  // The children's post-render runs with the target already unbound, whereas ViewportEffect
  // restores its state after theirs.
  Effect::post_render(ctx, t, dt);
}

void ViewportEffect::render(RenderContext* ctx, float t, float dt) {
  const ViewportParams p = block<ViewportParams>();
  IDirect3DSurface9* target = nullptr;
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(g_device->GetRenderTarget(0, &target))) {
    target->GetDesc(&desc);
    // GetRenderTarget adds a reference to the surface, which must be given back. If the call
    // fails, desc stays zero and so do all the edges.
    target->Release();
  }
  g_device->GetViewport(&saved_);
  const float w = static_cast<float>(desc.Width), h = static_cast<float>(desc.Height);
  // Edges outside the target give values the device refuses: the viewport then stays.
  D3DVIEWPORT9 v = saved_;
  // Edges are fractions of the target: at a width of 1280, left 0.25 and right 0.75 give X 320 and
  // Width 640. The depth range keeps its saved values.
  v.X = static_cast<DWORD>(float_to_int(w * p.left));
  v.Y = static_cast<DWORD>(float_to_int(h * p.top));
  v.Width = static_cast<DWORD>(float_to_int((p.right - p.left) * w));
  v.Height = static_cast<DWORD>(float_to_int((p.bottom - p.top) * h));
  g_device->SetViewport(&v);
  Effect::render(ctx, t, dt);
}

void ViewportEffect::post_render(RenderContext* ctx, float t, float dt) {
  Effect::post_render(ctx, t, dt);
  // saved_ is filled by render, so this must follow a render of the same effect, as
  // EffectList::run arranges.
  g_device->SetViewport(&saved_);
}

void ShaderVectorEffect::render(RenderContext* ctx, float t, float dt) {
  const ShaderVectorParams p = block<ShaderVectorParams>();
  // An index out of range is ignored. No post_render here resets the entry, so the value remains
  // for effects that render later.
  if (p.index < SHADER_VECTOR_COUNT) ctx->shader_vectors[p.index] = p.value;
  Effect::render(ctx, t, dt);
}

void TextureSlotEffect::render(RenderContext* ctx, float t, float dt) {
  const TextureSlotParams p = block<TextureSlotParams>();
  if (p.index < TEXTURE_SLOT_COUNT) ctx->texture_slots[p.index] = p.texture.get();
  Effect::render(ctx, t, dt);
}
