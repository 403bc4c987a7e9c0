#include "timeline/state_effects.h"

#include "app/window_handler.h"
#include "math/float_to_int.h"
#include "timeline/effect_colour.h"
#include "timeline/effect_list.h"

void ListInstanceEffect::render(RenderContext* ctx, float t, float dt) {
  const ListInstanceParams p = block<ListInstanceParams>();
  if (p.list) p.list->run(ctx, p.list_time, dt);
  Effect::render(ctx, t, dt);
}

DWORD clear_flags(uint32_t index) {
  constexpr DWORD T = D3DCLEAR_TARGET, Z = D3DCLEAR_ZBUFFER, S = D3DCLEAR_STENCIL;
  constexpr DWORD kFlags[] = {0, T, T | Z, T | S, T | Z | S, Z, S, Z | S};
  return index < 8 ? kFlags[index] : 0;
}

void ClearEffect::render(RenderContext* ctx, float t, float dt) {
  const ClearParams p = block<ClearParams>();
  g_device->Clear(0, nullptr, clear_flags(p.flag_index), pack_effect_colour(p.colour), p.depth, p.stencil);
  Effect::render(ctx, t, dt);
}

void ViewportEffect::render(RenderContext* ctx, float t, float dt) {
  const ViewportParams p = block<ViewportParams>();
  IDirect3DSurface9* target = nullptr;
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(g_device->GetRenderTarget(0, &target))) {
    target->GetDesc(&desc);
    target->Release();
  }
  g_device->GetViewport(&saved_);
  const float w = static_cast<float>(desc.Width), h = static_cast<float>(desc.Height);
  // Edges outside the target give values the device refuses: the viewport then stays.
  D3DVIEWPORT9 v = saved_;
  v.X = static_cast<DWORD>(float_to_int(w * p.left));
  v.Y = static_cast<DWORD>(float_to_int(h * p.top));
  v.Width = static_cast<DWORD>(float_to_int((p.right - p.left) * w));
  v.Height = static_cast<DWORD>(float_to_int((p.bottom - p.top) * h));
  g_device->SetViewport(&v);
  Effect::render(ctx, t, dt);
}

void ViewportEffect::post_render(RenderContext* ctx, float t, float dt) {
  Effect::post_render(ctx, t, dt);
  g_device->SetViewport(&saved_);
}
