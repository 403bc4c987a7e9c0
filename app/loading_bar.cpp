#include "app/loading_bar.h"

#include <d3d9.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "services/device.h"
#include "render/device_states.h"
#include "render/vertex.h"

namespace {

constexpr float BAR_LEFT = -0.6f;
constexpr float BAR_RIGHT = 0.6f;
constexpr float BAR_TOP = 0.1f;
constexpr float BAR_BOTTOM = -0.1f;
constexpr DWORD FILL_COLOUR = 0xFFFF0000;
constexpr DWORD FRAME_COLOUR = 0xFFFFFFFF;

// Writes the (x, y) points with the colour into consecutive vertices (z and the rest stay 0).
template <size_t N>
void set_points(Vertex (&v)[N], const float (&xy)[N][2], DWORD colour) {
  for (size_t i = 0; i < N; ++i) {
    v[i].position = Vector3(xy[i][0], xy[i][1], 0.0f);
    v[i].diffuse = colour;
  }
}

}  // namespace

void show_load_progress(float p) {
  // WM_QUIT is taken off and dispatched like any other message: a quit request posted by an
  // earlier step does not survive the next one.
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (GetAsyncKeyState(VK_ESCAPE) != 0) PostQuitMessage(0);

  g_device->BeginScene();
  g_device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000, 1.0f, 0);
  reset_transforms();
  for (uint32_t stage = 0; stage < 4; ++stage) set_texture_cached(stage, nullptr);
  set_pixel_shader(nullptr);
  set_vertex_shader(nullptr);
  set_default_render_states(false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  g_device->SetFVF(VERTEX_FVF);

  // Only the top is clamped: a negative p draws the fill leftwards out of the frame.
  float e = std::min(p, 1.0f) * 1.2f - 0.6f;
  const float fill_xy[6][2] = {{BAR_LEFT, BAR_TOP}, {BAR_LEFT, BAR_BOTTOM}, {e, BAR_TOP},
                               {e, BAR_TOP},        {BAR_LEFT, BAR_BOTTOM}, {e, BAR_BOTTOM}};
  Vertex fill[6];
  set_points(fill, fill_xy, FILL_COLOUR);
  g_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, fill, sizeof(Vertex));

  const float frame_xy[8][2] = {{BAR_LEFT, BAR_TOP},     {BAR_RIGHT, BAR_TOP},    {BAR_RIGHT, BAR_TOP},
                                {BAR_RIGHT, BAR_BOTTOM}, {BAR_RIGHT, BAR_BOTTOM}, {BAR_LEFT, BAR_BOTTOM},
                                {BAR_LEFT, BAR_BOTTOM},  {BAR_LEFT, BAR_TOP}};
  Vertex frame[8];
  set_points(frame, frame_xy, FRAME_COLOUR);
  g_device->DrawPrimitiveUP(D3DPT_LINELIST, 4, frame, sizeof(Vertex));

  g_device->EndScene();
  g_device->Present(NULL, NULL, NULL, NULL);
}
