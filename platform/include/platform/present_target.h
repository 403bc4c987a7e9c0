// The contract between the Direct3D 9 device and the windows of the Win32 layer.
// Not part of any real API: the device hands finished frames to the window it was
// created for, and asks the window layer about the display. Everything a test can
// observe of a presented frame (capture, the virtual clock) happens behind
// present_frame, so the device has one funnel to call.
#pragma once

#include <cstdint>

#include <windef.h>

namespace platform {

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh_hz = 0;  // 0 when the driver does not say
};

// The desktop's current mode (what GetAdapterDisplayMode reports). Headless: the driver's mode.
bool display_mode(DisplayMode* out);

// True while `window` is a live top-level window of this process.
bool window_exists(HWND window);

// Size of the window's client area in pixels (what a frame is scaled into).
bool window_client_size(HWND window, uint32_t* width, uint32_t* height);

// Switches the window to a real fullscreen mode of the given size (device creation with
// Windowed = FALSE), or back to windowed with `fullscreen` false. False if it cannot.
bool set_window_fullscreen(HWND window, bool fullscreen, uint32_t width, uint32_t height);

// Shows one frame: `pixels` are `height` rows of `width` 0xAARRGGBB values, top row first,
// packed (pitch width * 4). The frame is scaled into the window's client area. With
// `wait_for_vblank` the call returns after the display's next refresh. Also delivers the
// frame to a test capture hook and advances the virtual clock when one is installed.
void present_frame(HWND window, const uint32_t* pixels, uint32_t width, uint32_t height,
                   bool wait_for_vblank);

// Whether the process runs without a display (SDL's offscreen or dummy video driver).
bool is_headless();

// The clock that stands in for audio time where there is no sound device: monotonic
// wall-clock seconds, or a virtual clock that tests advance by a fixed step per present.
double clock_seconds();

// True while tests run on the virtual clock: sound then follows that clock instead of an
// output device, so whole runs are deterministic.
bool clock_is_virtual();

}  // namespace platform
