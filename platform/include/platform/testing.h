// Test hooks of the platform stand-in. Not part of any real API and never included by
// the program itself: only tests and tools drive the stand-in through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace platform::testing
