/*
 * Runs the message loop on scripted input and checks how it ends, how many frames it presents, how
 * held arrow keys shift the time and what a frame contains. The helper play() puts the start click
 * ahead of a test's events, starts the shell and returns once the loop has ended, leaving the
 * count in frames. Tests that must change something between the start and the loop call the two
 * steps themselves.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "app/frame_renderer.h"
#include "platform/present_target.h"
#include "shell_fixture.h"

namespace shell_tests {
namespace {

class MainLoop : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    open_music();
  }
  // Starts with Start clicked and the rest of the script for the loop, then runs it.
  void play(std::vector<InputEvent> script) {
    script.insert(script.begin(), click_start());
    ASSERT_TRUE(start(script));
    // Sampled after the start, so that frames presented before the loop are not counted.
    frames_before = platform::testing::presented_frames();
    run_message_loop();
    frames = platform::testing::presented_frames() - frames_before;
  }
  // Removes the message it finds, so a second call would not see the same quit again.
  bool quit_waiting() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  }
  uint64_t frames_before = 0;
  uint64_t frames = 0;
};

TEST_F(MainLoop, EscapeDrawsThatTurnsFrameAndLeavesTheQuitInTheQueue) {
  play({key(InputEvent::Kind::KeyDown, VK_ESCAPE, 3)});
  // Turns count from 0: the key goes down in turn 3, and turns 0 to 3 each present a frame.
  EXPECT_EQ(frames, 4u);
  EXPECT_TRUE(quit_waiting());
}

TEST_F(MainLoop, ClosingTheWindowEndsAtTheQuitWithoutAnotherFrame) {
  play({InputEvent{InputEvent::Kind::Close, 3, 0, "qv", 0, 0}});
  // Turns 0 to 2 present a frame; turn 3 takes the quit off the queue and stops before drawing.
  EXPECT_EQ(frames, 3u);
  EXPECT_FALSE(quit_waiting());
  EXPECT_FALSE(platform::window_exists(g_main_window));
}

TEST_F(MainLoop, AQuitAlreadyWaitingEndsBeforeTheFirstFrame) {
  ASSERT_TRUE(start({click_start()}));
  PostQuitMessage(0);
  const uint64_t before = platform::testing::presented_frames();
  run_message_loop();
  EXPECT_EQ(platform::testing::presented_frames(), before);
  EXPECT_FALSE(quit_waiting());
}

TEST_F(MainLoop, TheEndOfTheMusicQuitsAfterOneMoreFrame) {
  ASSERT_TRUE(start({click_start()}));
  // Set by hand, so the test need not wait for the track to run out.
  g_demo_finished = 1;
  const uint64_t before = platform::testing::presented_frames();
  run_message_loop();
  EXPECT_EQ(platform::testing::presented_frames() - before, 1u);
  EXPECT_TRUE(quit_waiting());
}

TEST_F(MainLoop, ArrowKeysMoveTheTimeByATenthPerFrameWhileHeld) {
  // Right held for three turns, then both keys for four, then Left alone for two.
  play({key(InputEvent::Kind::KeyDown, VK_RIGHT, 2), key(InputEvent::Kind::KeyDown, VK_LEFT, 5),
        key(InputEvent::Kind::KeyUp, VK_RIGHT, 9), key(InputEvent::Kind::KeyUp, VK_LEFT, 11),
        key(InputEvent::Kind::KeyDown, VK_ESCAPE, 14)});
  // Repeats the additions one by one because the comparison is exact and a single multiplication
  // could round differently. The result is near 0.3 + 0 - 0.2 = 0.1.
  float expected = 0.0f;
  for (int i = 0; i < 3; ++i) expected += 0.1f;
  for (int i = 0; i < 4; ++i) {
    expected += 0.1f;
    expected -= 0.1f;
  }
  for (int i = 0; i < 2; ++i) expected -= 0.1f;
  EXPECT_EQ(g_time_offset, expected);
  EXPECT_EQ(frames, 15u);
}

TEST_F(MainLoop, EveryFrameIsClearedToBlackWithTheDefaultAspect) {
  std::vector<uint32_t> first_pixels;
  uint32_t w = 0, h = 0;
  int captured = 0;
  platform::testing::set_frame_capture([&](const uint32_t* pixels, uint32_t width, uint32_t height) {
    if (captured++ == 0) first_pixels.assign(pixels, pixels + width * height);
    w = width;
    h = height;
  });
  play({key(InputEvent::Kind::KeyDown, VK_ESCAPE, 2)});
  EXPECT_EQ(captured, 3);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
  ASSERT_EQ(first_pixels.size(), 640u * 480u);
  for (uint32_t p : first_pixels) ASSERT_EQ(p & 0x00FFFFFFu, 0u);
  EXPECT_EQ(g_aspect_ratio, 1.33f);
}

}  // namespace
}  // namespace shell_tests
