/*
 * Scripted key events go into the headless window layer and are read back in two ways: polled with
 * GetAsyncKeyState, or taken off the queue as WM_KEYDOWN and WM_KEYUP. Order matters, because a
 * query that reports a press also uses up its pressed bit.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "window_test_support.h"

namespace window_tests {
namespace {

using platform::testing::InputEvent;

InputEvent key(InputEvent::Kind kind, int vk, uint32_t frame = 0) { return InputEvent{kind, frame, vk, "", 0, 0}; }

class AsyncKeyState : public HeadlessWindows {};

TEST_F(AsyncKeyState, DownBitWhileHeldAndPressedBitOncePerPress) {
  for (int vk : {VK_ESCAPE, VK_LEFT, VK_RIGHT}) {
    platform::testing::set_input_script({key(InputEvent::Kind::KeyDown, vk)});
    // Bit 15 means held and bit 0 means pressed since the last query, so the first read gives
    // 0x8001 and the second 0x8000. The cast is needed because the SHORT result is negative while
    // bit 15 is set.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(vk)), 0x8001u) << vk;
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(vk)), 0x8000u) << vk;
    platform::testing::set_input_script({key(InputEvent::Kind::KeyUp, vk)});
    EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  }
}

TEST_F(AsyncKeyState, ATapBetweenTwoQueriesStillCounts) {
  platform::testing::set_input_script({key(InputEvent::Kind::KeyDown, VK_ESCAPE), key(InputEvent::Kind::KeyUp, VK_ESCAPE)});
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0x0001);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

TEST_F(AsyncKeyState, EachKeyKeepsItsOwnPressedBit) {
  platform::testing::set_input_script({key(InputEvent::Kind::KeyDown, VK_LEFT), key(InputEvent::Kind::KeyDown, VK_RIGHT)});
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_LEFT)), 0x8001u);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_RIGHT)), 0x8001u);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  // Zero and 300 lie outside the range of virtual key codes and read as not pressed.
  EXPECT_EQ(GetAsyncKeyState(0), 0);
  EXPECT_EQ(GetAsyncKeyState(300), 0);
}

TEST_F(AsyncKeyState, KeysReachTheActiveWindowAsMessages) {
  HWND w = top_level();
  // Takes the new window's WM_PAINT away, so that only the two key messages are left to count.
  drain();
  received().clear();
  platform::testing::set_input_script({key(InputEvent::Kind::KeyDown, VK_RIGHT), key(InputEvent::Kind::KeyUp, VK_RIGHT)});
  std::vector<MSG> taken = drain();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].hwnd, w);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(taken[1].wParam, static_cast<WPARAM>(VK_RIGHT));
  // Bit 31 of lParam is the transition state, which is set when a key is released.
  EXPECT_NE(static_cast<DWORD>(taken[1].lParam) & 0x80000000u, 0u);
}

}  // namespace
}  // namespace window_tests
