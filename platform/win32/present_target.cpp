/*
 * Connects rendering to the top-level windows: it reports the desktop mode and client sizes,
 * switches fullscreen and presents finished frames. Handles pass through live_top_level(), so a
 * child window or one being destroyed counts as absent. Switches in the testing namespace can
 * refuse modes or capture frames, and they last until set again.
 */
#include "platform/present_target.h"

#include <SDL2/SDL.h>

#include "platform/process.h"
#include "platform/testing.h"
#include "platform/win32/input.h"
#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform {

namespace {

testing::FrameCapture& frame_capture() {
  static testing::FrameCapture capture;
  return capture;
}

bool& display_mode_refused() {
  static bool refused = false;
  return refused;
}

bool& fullscreen_refused() {
  static bool refused = false;
  return refused;
}

win32::Window* live_top_level(HWND window) {
  win32::Window* w = win32::find_window(window);
  return w && !w->parent && !w->destroying ? w : nullptr;
}

}  // namespace

bool display_mode(DisplayMode* out) {
  start();
  if (!out || display_mode_refused()) return false;
  SDL_DisplayMode mode{};
  // SDL returns nonzero on failure, and the caller's structure is then left untouched. An unknown
  // refresh rate is reported as 0.
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *out = DisplayMode{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                     static_cast<uint32_t>(mode.refresh_rate > 0 ? mode.refresh_rate : 0)};
  return true;
}

bool window_exists(HWND window) { return live_top_level(window) != nullptr; }

bool window_client_size(HWND window, uint32_t* width, uint32_t* height) {
  win32::Window* w = live_top_level(window);
  if (!w || !width || !height) return false;
  *width = static_cast<uint32_t>(win32::client_width(w));
  *height = static_cast<uint32_t>(win32::client_height(w));
  return true;
}

bool set_window_fullscreen(HWND window, bool fullscreen, uint32_t width, uint32_t height) {
  // The refusal covers entering fullscreen; a request to leave it still goes through.
  if (fullscreen && fullscreen_refused()) return false;
  return win32::set_surface_fullscreen(live_top_level(window), fullscreen, width, height);
}

void present_frame(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height, bool wait_for_vblank) {
  // Capture comes before the window and display checks, so it receives pixels without either.
  if (frame_capture() && pixels) frame_capture()(pixels, width, height);
  if (win32::Window* w = live_top_level(window); w && !is_headless()) {
    win32::show_frame(w, pixels, width, height, wait_for_vblank);
  }
  // Counted even when nothing was shown, since scripted input and the virtual clock advance by
  // this count and would stall in a headless run.
  win32::note_presented_frame();
}

namespace testing {

void set_frame_capture(FrameCapture capture) { frame_capture() = std::move(capture); }

void refuse_display_mode(bool refuse) { display_mode_refused() = refuse; }

void refuse_fullscreen(bool refuse) { fullscreen_refused() = refuse; }

}  // namespace testing

}  // namespace platform
