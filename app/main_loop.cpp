/*
 * Handles one window message per turn and renders only when the queue is empty, at the music
 * position plus an offset moved by the arrow keys.
 */
#include "app/main_loop.h"

#include <windows.h>

#include "app/frame_renderer.h"
#include "app/music.h"
#include "pack/project.h"

float g_time_offset;
float g_last_music_time;
uint8_t g_demo_finished;

namespace {

constexpr float ARROW_KEY_STEP = 0.1f;

}  // namespace

void run_message_loop() {
  MSG msg;
  bool running = true;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (msg.message == WM_QUIT) return;
      continue;
    }
    if (GetAsyncKeyState(VK_ESCAPE) != 0 || g_demo_finished) {
      PostQuitMessage(0);
      // The loop ends only after this turn's frame is rendered.
      running = false;
    }
    if (GetAsyncKeyState(VK_RIGHT) != 0) g_time_offset += ARROW_KEY_STEP;
    if (GetAsyncKeyState(VK_LEFT) != 0) g_time_offset -= ARROW_KEY_STEP;
    frame_tick();
    if (!running) return;
  }
}

void frame_tick() {
  const float t = music_position_seconds();
  // g_time_offset is left out, so an arrow-key jump moves the time but not dt.
  const float dt = t - g_last_music_time;
  g_last_music_time = t;
  render_frame(&g_project, g_time_offset + t, dt);
  if (music_finished()) g_demo_finished = 1;
}
