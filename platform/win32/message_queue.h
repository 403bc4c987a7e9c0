// The thread's message queue: posted messages, raw input waiting to become messages,
// the quit flag and paint requests, retrieved in that order.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// Input as it arrives, turned into a window message only when it is retrieved, so that
// hit testing sees the windows as they are at that moment.
struct RawInput {
  enum class Kind { MouseMove, MouseDown, MouseUp, KeyDown, KeyUp, Close };
  Kind kind = Kind::MouseMove;
  HWND top_level = nullptr;    // the top-level window it arrived at, or
  std::string top_level_class;  // the class naming it, resolved at retrieval
  int x = 0, y = 0;             // client coordinates in the top-level window
  int virtual_key = 0;
  bool alt = false;
  bool repeat = false;
};

void post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void queue_input(const RawInput& input);
// Milliseconds since the platform started, for MSG::time.
DWORD message_time();
void reset_message_queue();

}  // namespace platform::win32
