#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing.h"
#include "tests/support/png_file.h"
#include "window_test_support.h"

namespace window_tests {
namespace {

using platform::testing::InputEvent;

InputEvent click(int x, int y) { return InputEvent{InputEvent::Kind::Click, 0, 0, "probe", x, y}; }

// A window laid out like the setup window, with the probe class as the parent.
class Controls : public HeadlessWindows {
 protected:
  void SetUp() override {
    HeadlessWindows::SetUp();
    parent = top_level("Setup");
    start = child("Button", "Start", 0, 20, 140, 50, 20);
    check = child("Button", "Fullscreen", BS_AUTOCHECKBOX, 20, 10, 100, 20);
    label = child("Static", "Resolution", 0, 20, 50, 90, 16);
    resolution = child("ComboBox", nullptr, CBS_DROPDOWNLIST, 120, 50, 140, 120);
    for (const char* item : {"640x480x32", "800x600x32", "1024x768x32"}) add(resolution, item);
    antialiasing = child("ComboBox", nullptr, CBS_DROPDOWNLIST, 120, 100, 140, 120);
    for (const char* item : {"None", "2x", "3x", "4x"}) add(antialiasing, item);
    SendMessageA(resolution, CB_SETCURSEL, 0, 0);
    SendMessageA(antialiasing, CB_SETCURSEL, 0, 0);
    UpdateWindow(parent);
    drain();
    received().clear();
  }

  HWND child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                           test_instance(), nullptr);
  }
  static void add(HWND combo, const char* text) {
    SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  }

  void run(std::vector<InputEvent> script) {
    platform::testing::set_input_script(std::move(script));
    drain();
  }

  // WM_COMMAND notifications the parent received: (code, sender).
  std::vector<std::pair<WORD, HWND>> commands() {
    std::vector<std::pair<WORD, HWND>> out;
    for (const Received& r : received()) {
      if (r.window == parent && r.message == WM_COMMAND) out.push_back({HIWORD(r.wparam), reinterpret_cast<HWND>(r.lparam)});
    }
    return out;
  }

  std::vector<uint32_t> shown(int* width, int* height) { return platform::testing::window_pixels(parent, width, height); }

  HWND parent = nullptr, start = nullptr, check = nullptr, label = nullptr, resolution = nullptr,
       antialiasing = nullptr;
};

TEST_F(Controls, APushButtonClickTellsTheParentWithTheButtonsHandle) {
  run({click(45, 150)});
  auto got = commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, BN_CLICKED);
  EXPECT_EQ(got[0].second, start);
}

TEST_F(Controls, PressingAndReleasingOutsideIsNoClick) {
  SendMessageA(start, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(start, WM_LBUTTONUP, 0, MAKELPARAM(70, 10));
  EXPECT_TRUE(commands().empty());
  // A click away from every control reaches the parent itself.
  run({click(200, 160)});
  EXPECT_TRUE(commands().empty());
  EXPECT_NE(std::count_if(received().begin(), received().end(),
                          [&](const Received& r) { return r.window == parent && r.message == WM_LBUTTONUP; }),
            0);
}

TEST_F(Controls, TheCheckBoxTogglesOnEachClick) {
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  run({click(30, 20)});
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  run({click(60, 20)});  // the label is part of the control
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  auto got = commands();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].second, check);
  EXPECT_EQ(SendMessageA(start, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // push buttons have no state
}

TEST_F(Controls, DropDownListMessages) {
  HWND list = child("ComboBox", nullptr, CBS_DROPDOWNLIST, 0, 0, 100, 100);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
  struct Case {
    UINT message;
    WPARAM wparam;
    const char* text;
    LRESULT expected;
  };
  const Case cases[] = {
      {CB_INSERTSTRING, 0, "b", 0},  {CB_INSERTSTRING, 0, "a", 0},   {CB_INSERTSTRING, 2, "d", 2},
      {CB_INSERTSTRING, 2, "c", 2},  {CB_INSERTSTRING, 9, "x", CB_ERR}, {CB_ADDSTRING, 0, "e", 4},
      {CB_INSERTSTRING, static_cast<WPARAM>(-1), "f", 5}, {CB_GETCOUNT, 0, nullptr, 6},
      {CB_SETCURSEL, 3, nullptr, 3}, {CB_GETCURSEL, 0, nullptr, 3},  {CB_SETCURSEL, 6, nullptr, CB_ERR},
      {CB_GETCURSEL, 0, nullptr, CB_ERR}, {CB_SETCURSEL, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageA(list, c.message, c.wparam, reinterpret_cast<LPARAM>(c.text)), c.expected)
        << std::hex << c.message << " " << c.wparam;
  }
  // The closed field is the height of one line; the rest of the height was for the list.
  platform::testing::WindowInfo info;
  ASSERT_TRUE(platform::testing::window_info(list, &info));
  EXPECT_EQ(info.height, 21);
}

TEST_F(Controls, AnEntryIsPickedByOpeningTheListAndClickingIt) {
  // The resolution list opens below its field (rows of 15 pixels under the 21-pixel field).
  run({click(190, 60), click(190, 50 + 22 + 2 * 15 + 7)});
  EXPECT_EQ(SendMessageA(resolution, CB_GETCURSEL, 0, 0), 2);
  // The antialiasing list has no room below and opens above its field.
  run({click(190, 110), click(190, 100 - 61 + 3 * 15 + 7)});
  EXPECT_EQ(SendMessageA(antialiasing, CB_GETCURSEL, 0, 0), 3);
  auto got = commands();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(static_cast<WORD>(CBN_SELCHANGE), resolution));
  EXPECT_EQ(got[1], std::make_pair(static_cast<WORD>(CBN_SELCHANGE), antialiasing));
}

TEST_F(Controls, AClickOutsideTheOpenListOnlyClosesIt) {
  run({click(190, 60)});
  int w = 0, h = 0;
  std::vector<uint32_t> open = shown(&w, &h);
  write_png(std::string(QV_BINARY_DIR) + "/controls_open_list.png", open, w, h);
  // Over the Start button: the click closes the list and goes nowhere else.
  run({click(45, 150)});
  EXPECT_EQ(SendMessageA(resolution, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(commands().empty());
  std::vector<uint32_t> closed = shown(&w, &h);
  const size_t inside_list = static_cast<size_t>(50 + 22 + 2 * 15 + 5) * w + 250;  // over the other field
  EXPECT_EQ(open[inside_list], 0xFFFFFFu);    // the open list's white background
  EXPECT_EQ(closed[inside_list], 0xD4D0C8u);  // the other field's button face again
  // Now a click on Start works.
  run({click(45, 150)});
  EXPECT_EQ(commands().size(), 1u);
}

TEST_F(Controls, KeysMoveTheSelectionOfTheFocusedList) {
  run({click(190, 60), click(190, 60)});  // open and close: the list keeps the focus
  EXPECT_EQ(SendMessageA(resolution, CB_GETCURSEL, 0, 0), 0);
  run({InputEvent{InputEvent::Kind::KeyDown, 0, VK_DOWN, "", 0, 0}, InputEvent{InputEvent::Kind::KeyUp, 0, VK_DOWN, "", 0, 0},
       InputEvent{InputEvent::Kind::KeyDown, 0, VK_DOWN, "", 0, 0}, InputEvent{InputEvent::Kind::KeyDown, 0, VK_DOWN, "", 0, 0}});
  EXPECT_EQ(SendMessageA(resolution, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(Controls, TheClassicLook) {
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  drain();
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = shown(&w, &h);
  ASSERT_EQ(w, 294);
  ASSERT_EQ(h, 175);
  write_png(std::string(QV_BINARY_DIR) + "/controls_classic_look.png", pixels, w, h);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
  auto dark_in = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (at(x, y) & 0xFF) < 0x60;
    return n;
  };
  // Start: raised edge (white top-left, dark bottom-right), its text inside.
  EXPECT_EQ(at(20, 140), 0xFFFFFFu);
  EXPECT_EQ(at(69, 159), 0x404040u);
  EXPECT_EQ(at(68, 158), 0x808080u);
  EXPECT_GT(dark_in(22, 142, 68, 158), 20);
  // The check box: sunken 13 x 13 box with a white inside and the check mark.
  EXPECT_EQ(at(20, 13), 0x808080u);
  EXPECT_EQ(at(22, 15), 0xFFFFFFu);
  EXPECT_EQ(at(23 + 6, 13 + 3), 0x000000u);
  EXPECT_GT(dark_in(37, 10, 120, 30), 20);
  // The label's text on the window's face colour, nothing outside its box.
  EXPECT_GT(dark_in(20, 50, 110, 66), 20);
  EXPECT_EQ(dark_in(0, 66, 110, 100), 0);
  // The list fields: white inside a sunken edge, the selected entry's text, the arrow button.
  EXPECT_EQ(at(120, 50), 0x808080u);
  EXPECT_EQ(at(124, 54), 0xFFFFFFu);
  EXPECT_GT(dark_in(122, 52, 240, 69), 20);
  EXPECT_EQ(at(259 - 2 - 16, 52), 0xFFFFFFu);  // the button's highlight
  EXPECT_EQ(at(121, 121 + 1), 0xD4D0C8u);     // below the closed field
}

}  // namespace
}  // namespace window_tests
