// Placeholder until the window layer presents for real: frames are dropped, the
// display reports 640 x 480 and the clock is the monotonic wall clock.
#include <platform/present_target.h>

#include <chrono>

namespace platform {

bool display_mode(DisplayMode* out) {
  if (!out) return false;
  *out = DisplayMode{640, 480, 60};
  return true;
}

bool window_exists(HWND window) { return window != nullptr; }

bool window_client_size(HWND window, uint32_t* width, uint32_t* height) {
  if (!window || !width || !height) return false;
  *width = 640;
  *height = 480;
  return true;
}

bool set_window_fullscreen(HWND, bool, uint32_t, uint32_t) { return true; }

void present_frame(HWND, const uint32_t*, uint32_t, uint32_t, bool) {}

bool is_headless() { return true; }

double clock_seconds() {
  using clock = std::chrono::steady_clock;
  static const clock::time_point start = clock::now();
  return std::chrono::duration<double>(clock::now() - start).count();
}

}  // namespace platform
