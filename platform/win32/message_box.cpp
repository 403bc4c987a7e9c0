/*
 * Writes each message box to stderr and to a shared record list, shows a dialog when there is a
 * display, and answers IDOK in either case.
 */
#include <windows.h>

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/present_target.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace platform::win32 {

std::vector<testing::MessageBoxRecord>& message_box_records() {
  static std::vector<testing::MessageBoxRecord> log;
  return log;
}

}  // namespace platform::win32

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  platform::start();
  const char* t = text ? text : "";
  const char* c = caption ? caption : "Error";
  std::fprintf(stderr, "MessageBox [%s] %s\n", c, t);
  std::fflush(stderr);
  platform::win32::message_box_records().push_back({t, c});
  // The dialog blocks until it is dismissed, so the text is flushed and recorded before it opens.
  if (!platform::is_headless()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c, t, nullptr);
  return IDOK;
}
