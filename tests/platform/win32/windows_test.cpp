/*
 * Follows a window through its life: class registration, creation, the size of its client area,
 * painting and destruction. The tests call the Win32 functions directly, then compare return
 * values, the messages recording_proc logged, and the layer's own view of size and pixels. A class
 * can't be unregistered while a window of it exists, so the order of DestroyWindow and
 * UnregisterClassA matters, and success there also shows that no window is left.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/present_target.h"
#include "platform/testing.h"
#include "window_test_support.h"

namespace window_tests {
namespace {

class Windows : public HeadlessWindows {};

// The caller chooses cbSize, so that sizes other than the native one can be tried.
WNDCLASSEXA probe_class(const char* name, UINT size) {
  WNDCLASSEXA wc{};
  wc.cbSize = size;
  wc.lpfnWndProc = recording_proc;
  wc.hInstance = test_instance();
  wc.lpszClassName = name;
  return wc;
}

TEST_F(Windows, ClassRegistration) {
  WNDCLASSEXA narrow = probe_class("narrow", 48);  // the 32-bit record size
  EXPECT_NE(RegisterClassExA(&narrow), 0);
  // A size of 40 is neither the 32-bit record size nor the native one, so registration fails.
  WNDCLASSEXA odd = probe_class("odd", 40);
  EXPECT_EQ(RegisterClassExA(&odd), 0);
  WNDCLASSEXA duplicate = probe_class("PROBE", sizeof(WNDCLASSEXA));  // names ignore case
  EXPECT_EQ(RegisterClassExA(&duplicate), 0);

  // Class lookup ignores case as well: "Narrow" finds "narrow".
  HWND w = CreateWindowExA(0, "Narrow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, test_instance(), nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(UnregisterClassA("narrow", test_instance()));  // a window of it still exists
  DestroyWindow(w);
  EXPECT_FALSE(UnregisterClassA("narrow", nullptr));  // another instance's class
  EXPECT_TRUE(UnregisterClassA("narrow", test_instance()));
  EXPECT_EQ(CreateWindowExA(0, "narrow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, test_instance(), nullptr),
            nullptr);
}

TEST_F(Windows, CreationSendsNcCreateThenCreateAndEitherCanRefuse) {
  HWND w = top_level();
  ASSERT_NE(w, nullptr);
  std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE};
  EXPECT_EQ(messages_to(w), expected);

  struct Case {
    UINT refused;
    LRESULT answer;
  };
  // The two messages refuse in different ways: WM_NCCREATE with FALSE and WM_CREATE with -1.
  // Either makes CreateWindowExA return null.
  for (Case c : {Case{WM_NCCREATE, FALSE}, Case{WM_CREATE, -1}}) {
    answer() = [c](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
      if (message != c.refused) return false;
      *result = c.answer;
      return true;
    };
    EXPECT_EQ(top_level("refused"), nullptr) << c.refused;
  }
  answer() = nullptr;
  // An unknown class fails, and so does a child window without a parent.
  EXPECT_EQ(CreateWindowExA(0, "no such class", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowExA(0, "probe", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The refused windows are gone and their class can go once the first window is destroyed.
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("probe", test_instance()));
}

TEST_F(Windows, ClientAreaFollowsTheFrameStyles) {
  struct Case {
    DWORD ex_style;
    DWORD style;
    int width, height;
    int client_width, client_height;
  };
  // A caption frame takes 3 pixels on each side and 19 more for the caption: 300 - 6 = 294 and 200
  // - 6 - 19 = 175. WS_EX_CLIENTEDGE adds 2 on each side: 640 - 10 = 630 and 480 - 29 = 451.
  // Without the caption bits nothing is taken.
  const Case cases[] = {
      {0, 0x90C80000, 300, 200, 294, 175},                  // the setup window
      {WS_EX_CLIENTEDGE, 0x10C80000, 640, 480, 630, 451},   // main window, windowed
      {WS_EX_CLIENTEDGE, 0x10C80000, 800, 600, 790, 571},
      {WS_EX_CLIENTEDGE, 0x10C80000, 1024, 768, 1014, 739},
      {0, 0x90000000, 800, 600, 800, 600},                  // main window, fullscreen
  };
  for (const Case& c : cases) {
    HWND w = CreateWindowExA(c.ex_style, "probe", "", c.style, 0, 0, c.width, c.height, nullptr, nullptr,
                             test_instance(), nullptr);
    ASSERT_NE(w, nullptr);
    platform::testing::WindowInfo info;
    ASSERT_TRUE(platform::testing::window_info(w, &info));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.client_width, c.client_width) << c.width;
    EXPECT_EQ(info.client_height, c.client_height) << c.width;
    uint32_t cw = 0, ch = 0;
    // window_client_size is a second way to the same numbers and must agree with window_info.
    ASSERT_TRUE(platform::window_client_size(w, &cw, &ch));
    EXPECT_EQ(static_cast<int>(cw), c.client_width);
    EXPECT_EQ(static_cast<int>(ch), c.client_height);
    DestroyWindow(w);
    EXPECT_FALSE(platform::window_exists(w));
  }
}

TEST_F(Windows, UpdateWindowPaintsAtOnceOnlyWhenThereIsSomethingToPaint) {
  HWND w = top_level();
  received().clear();
  ASSERT_TRUE(UpdateWindow(w));
  // UpdateWindow sends WM_PAINT straight to the procedure. The erase comes second because
  // DefWindowProcA asks for it while handling the paint.
  std::vector<UINT> painted = {WM_PAINT, WM_ERASEBKGND};
  EXPECT_EQ(messages_to(w), painted);
  received().clear();
  ASSERT_TRUE(UpdateWindow(w));
  EXPECT_TRUE(received().empty());
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // This number belongs to no window, so the call fails.
  EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234))));
}

TEST_F(Windows, TheClassBrushPaintsTheBackground) {
  HWND w = top_level();
  UpdateWindow(w);
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = platform::testing::window_pixels(w, &width, &height);
  ASSERT_EQ(width, 294);
  ASSERT_EQ(height, 175);
  // The first and last pixels are opposite corners, so the brush has to reach both ends of the
  // client area.
  EXPECT_EQ(pixels[0], 0xD4D0C8u);
  EXPECT_EQ(pixels[pixels.size() - 1], 0xD4D0C8u);
}

}  // namespace
}  // namespace window_tests
