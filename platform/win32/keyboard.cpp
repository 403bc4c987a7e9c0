/*
 * Keeps one table of 256 key states, written by key_event() and read by key_down() and
 * GetAsyncKeyState. It also maps SDL scancodes to virtual keys on the way in, and virtual keys to
 * characters for TranslateMessage. Codes outside 1 to 255 are ignored or read as up.
 */
#include "platform/win32/keyboard.h"

#include <windows.h>

#include <SDL2/SDL_scancode.h>

#include <array>

#include "platform/process.h"
#include "platform/win32/input.h"

namespace platform::win32 {

namespace {

struct KeyState {
  bool down = false;
  bool pressed_since_query = false;
};

std::array<KeyState, 256>& keys() {
  static std::array<KeyState, 256> table;
  return table;
}

}  // namespace

void key_event(int virtual_key, bool down) {
  if (virtual_key <= 0 || virtual_key > 255) return;
  KeyState& k = keys()[virtual_key];
  // The mark is set on the change from up to down, so repeated downs of a held key do not count as
  // new presses.
  if (down && !k.down) k.pressed_since_query = true;
  k.down = down;
}

bool key_down(int virtual_key) {
  return virtual_key > 0 && virtual_key <= 255 && keys()[virtual_key].down;
}

int virtual_key_from_scancode(int scancode) {
  // SDL numbers the letters, the digits 1 to 9 and F1 to F12 in unbroken runs, so an offset is
  // enough: F3 gives 0x70 + 2 = 0x72. Zero follows 9 in SDL's order and needs its own case.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 0x70 + (scancode - SDL_SCANCODE_F1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    default: return 0;
  }
}

int character_for_key(int virtual_key) {
  // Shift is read when the key is translated. Without it, 'B' becomes 'B' - 'A' + 'a' = 'b'.
  if (virtual_key >= 'A' && virtual_key <= 'Z') return key_down(VK_SHIFT) ? virtual_key : virtual_key - 'A' + 'a';
  if (virtual_key >= '0' && virtual_key <= '9') return virtual_key;
  switch (virtual_key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

void reset_keyboard() { keys() = {}; }

}  // namespace platform::win32

SHORT WINAPI GetAsyncKeyState(int virtual_key) {
  platform::start();
  // Lets a program that polls keys without running a message loop still see fresh input.
  platform::win32::pump_input();
  if (virtual_key <= 0 || virtual_key > 255) return 0;
  auto& k = platform::win32::keys()[virtual_key];
  // Bit 15 means down now, bit 0 pressed since the last query. A key tapped between two calls
  // returns 1 once, then 0, because the query clears the mark.
  unsigned state = (k.down ? 0x8000u : 0u) | (k.pressed_since_query ? 1u : 0u);
  k.pressed_since_query = false;
  return static_cast<SHORT>(state);
}
