// In-process runs of the application shell without a display: a clean window layer and
// clean shell globals for each test, and the setup window answered by an input script.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/music.h"
#include "app/setup_dialog.h"
#include "app/window_handler.h"
#include "platform/testing.h"

namespace shell_tests {

using platform::testing::InputEvent;

inline HINSTANCE instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

// Client coordinates of the setup window's controls.
inline InputEvent click_setup(int x, int y, uint32_t frame = 0) {
  return InputEvent{InputEvent::Kind::Click, frame, 0, "setup", x, y};
}
inline InputEvent click_start() { return click_setup(45, 150); }
inline InputEvent click_exit() { return click_setup(125, 150); }
inline InputEvent click_fullscreen() { return click_setup(30, 20); }
// Opens a list and clicks one of its entries; the resolution list opens below its field,
// the antialiasing list above it.
inline std::vector<InputEvent> pick_resolution(int index) {
  return {click_setup(190, 60), click_setup(190, 50 + 22 + index * 15 + 7)};
}
inline std::vector<InputEvent> pick_antialiasing(int index) {
  return {click_setup(190, 110), click_setup(190, 100 - 61 + index * 15 + 7)};
}
inline InputEvent key(InputEvent::Kind kind, int vk, uint32_t frame) { return InputEvent{kind, frame, vk, "", 0, 0}; }

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::force_headless(true);
    platform::testing::reset();
    g_screen_width = g_screen_height = 0;
    g_fullscreen = 0;
    g_multisample_type = g_multisample_quality = 0;
    g_main_window = nullptr;
    g_time_offset = g_last_music_time = 0.0f;
    g_demo_finished = 0;
  }
  void TearDown() override {
    music_shutdown();
    if (g_device || g_d3d) g_window_handler.shutdown();
    platform::testing::reset();
  }

  // The loop plays on the music's clock: a 3-second track, opened but never started, holds
  // the position at 0 so the music never ends during a test.
  void open_music() {
    const std::string path = std::string(QV_BINARY_DIR) + "/generated/music/fixtures/track_3s.ogg";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    music_file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    music_open(music_file_.data(), static_cast<uint32_t>(music_file_.size()));
    ASSERT_NE(g_music_stream, 0u);
  }
  std::vector<uint8_t> music_file_;

  // The window handler's start-up with the setup window answered by `script`.
  bool start(std::vector<InputEvent> script) {
    platform::testing::set_input_script(std::move(script));
    return g_window_handler.init(640, 480, instance());
  }
};

}  // namespace shell_tests
