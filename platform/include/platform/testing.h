// Test hooks of the platform stand-in. Not part of any real API and never included by
// the program itself: only tests and tools drive the stand-in through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windef.h>

namespace platform::testing {

// Run without a display even where one exists (SDL's offscreen or dummy video driver).
void force_headless(bool headless);

// One scripted input event, delivered when the given number of frames has been presented.
struct InputEvent {
  enum class Kind { KeyDown, KeyUp, Click, Close };
  Kind kind = Kind::KeyDown;
  uint32_t frame = 0;        // presented frames before the event is delivered
  int virtual_key = 0;       // KeyDown / KeyUp: a VK_ code
  std::string window_class;  // Click / Close: the top-level window, named by its class
  int x = 0, y = 0;          // Click: client coordinates in that window
};
// Events are delivered in frame order (ties in the given order) whenever the queue or the
// key state is read. Key events go to the active top-level window; a click or close whose
// window does not exist when its message is taken is dropped. Installing a script (even an
// empty one, which clear_input_script does) switches off the default headless script that
// clicks the setup window's Start button.
void set_input_script(std::vector<InputEvent> events);
void clear_input_script();

// The clock that streams follow without a sound device.
void use_wall_clock();
void use_virtual_clock(double seconds_per_present);

// Every presented frame (the resolved back buffer, rows of 0xAARRGGBB) goes to `capture`.
using FrameCapture = std::function<void(const uint32_t* pixels, uint32_t width, uint32_t height)>;
void set_frame_capture(FrameCapture capture);

// Message boxes shown so far, oldest first.
struct MessageBoxRecord {
  std::string text;
  std::string caption;
};
std::vector<MessageBoxRecord> message_box_log();
void clear_message_box_log();

// Worker threads of the software Direct3D 9 device (0: one per core). Applies to devices
// created afterwards.
void set_worker_threads(unsigned count);

// Makes a font face name resolve to a given font file instead of asking fontconfig.
void pin_font(const std::string& face_name, const std::string& file_path);

// Destroys every window, drops every application window class, queued message, key
// state, script event and message-box record, and goes back to the wall clock.
void reset();

// Frames presented so far (the count that script events wait for).
uint64_t presented_frames();

// What a window is, as the window layer sees it.
struct WindowInfo {
  std::string class_name;
  std::string title;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // outer rectangle (parent client or screen)
  int client_width = 0, client_height = 0;
  bool visible = false;
  bool fullscreen = false;  // a top-level window switched to a fullscreen mode
};
// False for a handle that is not (or no longer) a window.
bool window_info(HWND window, WindowInfo* out);
// The children of a window in creation order.
std::vector<HWND> child_windows(HWND window);
// The client area of a top-level window as shown (controls and open lists), rows of
// 0x00RRGGBB; empty for a window that is not top-level.
std::vector<uint32_t> window_pixels(HWND window, int* width, int* height);

// Makes the display mode unavailable (GetAdapterDisplayMode then fails).
void refuse_display_mode(bool refuse);
// Makes every switch to a fullscreen mode fail (a fullscreen CreateDevice then fails).
void refuse_fullscreen(bool refuse);

}  // namespace platform::testing
