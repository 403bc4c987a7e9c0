/*
 * Covers what PeekMessageA returns and in which order: posted messages, then a pending quit, then
 * WM_PAINT. Messages come from PostQuitMessage, TranslateMessage, window creation or scripted
 * input, and recording_proc logs what reaches the windows. Most tests that create a window drain
 * the queue and clear the log first, since creation leaves messages in both. The last two tests
 * use present_frame as the tick that releases scripted events and moves the virtual clock.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/present_target.h"
#include "platform/testing.h"
#include "window_test_support.h"

namespace window_tests {
namespace {

using platform::testing::InputEvent;

class MessageQueue : public HeadlessWindows {};

TEST_F(MessageQueue, QuitIsOneRequestWithTheLastCodeTakenOnlyWithRemove) {
  PostQuitMessage(3);
  // The second call replaces the exit code and adds no second message: 7 is read below, and the
  // queue is empty after one removal.
  PostQuitMessage(7);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 7u);
  // A quit has no window, so there is no procedure to call and the result is 0.
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, AQuitNobodyTakesStaysPending) {
  HWND w = top_level();
  drain();
  PostQuitMessage(0);
  // Other work with the queue (key queries, sending) leaves it in place.
  GetAsyncKeyState(VK_ESCAPE);
  SendMessageA(w, WM_NULL, 0, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(MessageQueue, PostedMessagesComeBeforeTheQuitAndTheQuitBeforePaint) {
  HWND w = top_level();  // a new visible window waits for WM_PAINT
  PostQuitMessage(0);
  // This key message is built by hand and never queued; TranslateMessage only reads it, so WM_CHAR
  // is the one posted message.
  MSG key{w, WM_KEYDOWN, 'X', 1, 0, {0, 0}};
  ASSERT_TRUE(TranslateMessage(&key));  // posts WM_CHAR after the quit was requested
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(msg.hwnd, w);
  // WM_PAINT stays until the window is validated (DefWindowProcA does).
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  // Dispatching reaches DefWindowProcA through recording_proc, which validates the window and so
  // ends the repeated WM_PAINT.
  DispatchMessageA(&msg);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, CloseRequestBecomesDestructionAndOneQuitWhenTheProcedurePostsIt) {
  // Returning true keeps WM_DESTROY from DefWindowProcA. The child has the same class, so this
  // runs for it too and the quit is requested twice, which still leaves one pending.
  answer() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_DESTROY) return false;
    PostQuitMessage(0);
    *result = 0;
    return true;
  };
  HWND w = top_level();
  HWND child = CreateWindowExA(0, "probe", "child", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, w, nullptr,
                               test_instance(), nullptr);
  drain();
  received().clear();
  platform::testing::set_input_script({InputEvent{InputEvent::Kind::Close, 0, 0, "probe", 0, 0}});
  std::vector<MSG> taken = drain();

  // The close arrives as input (WM_SYSCOMMAND), DefWindowProcA turns it into WM_CLOSE and
  // then into the window's destruction: WM_DESTROY to the window, then to its child.
  ASSERT_GE(taken.size(), 2u);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_EQ(taken.back().message, static_cast<UINT>(WM_QUIT));
  std::vector<UINT> expected_parent = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(messages_to(w), expected_parent);
  std::vector<UINT> expected_child = {WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(messages_to(child), expected_child);
  size_t parent_destroy = 0, child_destroy = 0;
  // messages_to() looks at one window at a time, so the order between parent and child has to come
  // from positions in the shared log.
  for (size_t i = 0; i < received().size(); ++i) {
    if (received()[i].message != WM_DESTROY) continue;
    (received()[i].window == w ? parent_destroy : child_destroy) = i;
  }
  EXPECT_LT(parent_destroy, child_destroy);

  // The handles are gone: messages sent to them return 0 and reach nobody.
  received().clear();
  EXPECT_EQ(SendMessageA(w, WM_NULL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(child, BM_GETCHECK, 0, 0), 0);
  EXPECT_TRUE(received().empty());
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(MessageQueue, AltF4ClosesTheWindow) {
  HWND w = top_level();
  drain();
  received().clear();
  // In lParam, bit 29 says Alt is held and the low word is a repeat count of 1. The message is
  // sent, not posted, so the whole chain down to WM_NCDESTROY has run when the call returns.
  SendMessageA(w, WM_SYSKEYDOWN, VK_F4, 0x20000001);
  std::vector<UINT> expected = {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(messages_to(w), expected);
}

TEST_F(MessageQueue, FiltersByWindowAndRange) {
  HWND a = top_level("a");
  HWND b = top_level("b");
  // Without this, the WM_PAINT of window a would match the first filter below.
  drain();
  SendMessageA(a, WM_NULL, 0, 0);
  platform::testing::set_input_script({InputEvent{InputEvent::Kind::KeyDown, 0, 'A', "", 0, 0}});
  GetAsyncKeyState('A');  // delivers the key to the active (latest) window, b
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, a, 0, 0, PM_NOREMOVE));
  // WM_KEYDOWN lies outside this range of mouse messages, so the waiting key is passed over and
  // stays for the next call.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, b, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, b);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
}

TEST_F(MessageQueue, TranslateMessagePostsCharactersForCharacterKeysOnly) {
  HWND w = top_level();
  drain();
  struct Case {
    int key;
    int character;  // 0: none
  };
  // No Shift is held, so Q gives a lower-case q. Escape counts as a character key with code 0x1B,
  // while arrows and function keys give none.
  const Case cases[] = {{'Q', 'q'}, {'7', '7'}, {VK_SPACE, ' '}, {VK_ESCAPE, 0x1B}, {VK_LEFT, 0}, {VK_F4, 0}};
  for (const Case& c : cases) {
    MSG key{w, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1, 0, {0, 0}};
    EXPECT_EQ(TranslateMessage(&key), c.character != 0 ? TRUE : FALSE) << c.key;
    MSG msg{};
    if (c.character == 0) {
      EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << c.key;
      continue;
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << c.key;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.character));
    EXPECT_EQ(msg.hwnd, w);
  }
}

TEST_F(MessageQueue, ScriptEventsWaitForTheirFrame) {
  // The event is due at frame 2: the key reads 0 after no present and after one, and is down after
  // the second.
  platform::testing::set_input_script({InputEvent{InputEvent::Kind::KeyDown, 2, VK_RIGHT, "", 0, 0}});
  EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0);
  platform::present_frame(nullptr, nullptr, 0, 0, false);
  EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0);
  platform::present_frame(nullptr, nullptr, 0, 0, false);
  EXPECT_EQ(platform::testing::presented_frames(), 2u);
  EXPECT_NE(GetAsyncKeyState(VK_RIGHT), 0);
}

TEST_F(MessageQueue, VirtualClockMovesOneStepPerPresent) {
  // Three steps of 0.25 make 0.75, and binary floating point holds these values exactly, so plain
  // equality works.
  platform::testing::use_virtual_clock(0.25);
  EXPECT_EQ(platform::clock_seconds(), 0.0);
  for (int i = 0; i < 3; ++i) platform::present_frame(nullptr, nullptr, 0, 0, false);
  EXPECT_EQ(platform::clock_seconds(), 0.75);
  platform::testing::use_wall_clock();
  double a = platform::clock_seconds();
  // Real time can't be predicted, so the check is only that it doesn't run backwards.
  EXPECT_GE(platform::clock_seconds(), a);
}

}  // namespace
}  // namespace window_tests
