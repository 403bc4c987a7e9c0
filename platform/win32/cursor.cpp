#include <windows.h>

#include <SDL2/SDL.h>

#include "platform/process.h"

namespace {

// The only cursor the program ever sets is none; any other handle shows the pointer.
HCURSOR g_current_cursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x10003));

}  // namespace

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  platform::start();
  HCURSOR previous = g_current_cursor;
  g_current_cursor = cursor;
  SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
  return previous;
}
