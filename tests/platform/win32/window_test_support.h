// Headless window tests: a clean window layer per test and a window class that records
// every message its windows receive.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/testing.h"

namespace window_tests {

// One call of the window procedure with its arguments, kept in order of arrival.
struct Received {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// The window procedure has no access to the fixture, so the log is a single static object that
// both reach through this function.
inline std::vector<Received>& received() {
  static std::vector<Received> log;
  return log;
}

// Optional per-test answer for a message; return true when it answered.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& answer() {
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> f;
  return f;
}

// Logs before asking answer(), so messages that a test answers or refuses are recorded too. An
// answered message never gets to DefWindowProcA.
inline LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  received().push_back({window, message, wparam, lparam});
  LRESULT result = 0;
  if (answer() && answer()(window, message, wparam, lparam, &result)) return result;
  return DefWindowProcA(window, message, wparam, lparam);
}

inline std::vector<UINT> messages_to(HWND window) {
  std::vector<UINT> out;
  for (const Received& r : received()) {
    if (r.window == window) out.push_back(r.message);
  }
  return out;
}

inline HINSTANCE test_instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

class HeadlessWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::force_headless(true);
    // "probe" is registered anew for each test and a duplicate name is refused, so the old state
    // has to go first.
    platform::testing::reset();
    platform::testing::clear_input_script();
    received().clear();
    answer() = nullptr;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = recording_proc;
    wc.hInstance = test_instance();
    // A class may name a system colour instead of a brush handle, as the index plus one; the one
    // keeps index 0 from looking like no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_SCROLLBAR + 1));
    wc.lpszClassName = "probe";
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }
  void TearDown() override {
    platform::testing::reset();
    answer() = nullptr;
  }

  HWND top_level(const char* title = "probe", DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                 int width = 300, int height = 200) {
    return CreateWindowExA(0, "probe", title, style, 0, 0, width, height, nullptr, nullptr, test_instance(),
                           nullptr);
  }

  // Takes every waiting message off the queue, dispatching each; returns what was taken.
  std::vector<MSG> drain() {
    std::vector<MSG> taken;
    MSG msg;
    // Also takes what TranslateMessage posts on the way. WM_PAINT comes back until its window is
    // validated, so an answer() that swallows it without validating would keep this loop running
    // forever.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      taken.push_back(msg);
    }
    return taken;
  }
};

}  // namespace window_tests
