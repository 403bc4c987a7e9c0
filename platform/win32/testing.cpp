/*
 * Gives tests a way to steer and inspect the window layer. Setters forward to the headless switch,
 * input script, frame clock and font code, while the readers hand back copies of window state.
 * Handles are resolved through find_window, so one that is no longer registered yields false or an
 * empty result. The settings outlive a single test, so call reset() between tests.
 */
#include "platform/testing.h"

#include "platform/present_target.h"
#include "platform/text/font.h"
#include "platform/win32/frame_clock.h"
#include "platform/win32/input.h"
#include "platform/win32/process_state.h"
#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {
std::vector<testing::MessageBoxRecord>& message_box_records();
}

namespace platform::testing {

void force_headless(bool headless) { win32::set_forced_headless(headless); }

void set_input_script(std::vector<InputEvent> events) { win32::install_script(std::move(events)); }

void clear_input_script() { win32::install_script({}); }

void use_wall_clock() { win32::choose_wall_clock(); }

void use_virtual_clock(double seconds_per_present) { win32::choose_virtual_clock(seconds_per_present); }

// Returns a copy, so a log taken earlier survives clear_message_box_log().
std::vector<MessageBoxRecord> message_box_log() { return win32::message_box_records(); }

void clear_message_box_log() { win32::message_box_records().clear(); }

void pin_font(const std::string& face_name, const std::string& file_path) { text::pin_font(face_name, file_path); }

// Makes no call that undoes force_headless() or pin_font(); a test that changes those sets them
// again itself.
void reset() {
  win32::reset_window_state();
  win32::reset_input();
  win32::choose_wall_clock();
  clear_message_box_log();
  set_frame_capture(nullptr);
  refuse_display_mode(false);
  refuse_fullscreen(false);
}

uint64_t presented_frames() { return win32::presented_frames(); }

bool window_info(HWND window, WindowInfo* out) {
  win32::Window* w = win32::find_window(window);
  // On failure `out` is left untouched.
  if (!w || !out) return false;
  WindowInfo info;
  info.class_name = w->window_class->name;
  info.title = w->title;
  info.style = w->style;
  info.ex_style = w->ex_style;
  info.x = w->rect.left;
  info.y = w->rect.top;
  // The rectangle stores edges: left 10 and right 210 give width 200, and a fixed frame of 3 on
  // each side leaves a client width of 194.
  info.width = w->rect.right - w->rect.left;
  info.height = w->rect.bottom - w->rect.top;
  info.client_width = win32::client_width(w);
  info.client_height = win32::client_height(w);
  info.visible = (w->style & WS_VISIBLE) != 0;
  info.fullscreen = w->surface && w->surface->fullscreen;
  *out = info;
  return true;
}

std::vector<HWND> child_windows(HWND window) {
  win32::Window* w = win32::find_window(window);
  return w ? w->children : std::vector<HWND>{};
}

std::vector<uint32_t> window_pixels(HWND window, int* width, int* height) {
  win32::Window* w = win32::find_window(window);
  // Child windows own no surface of their own. The sizes stay unwritten on this path.
  if (!w || w->parent || !w->surface) return {};
  if (width) *width = w->surface->width;
  if (height) *height = w->surface->height;
  return win32::compose_client(w);
}

}  // namespace platform::testing
