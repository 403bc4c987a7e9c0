// The asynchronous key state table, fed by SDL key events and the input script.
#pragma once

namespace platform::win32 {

void key_event(int virtual_key, bool down);
bool key_down(int virtual_key);
// The virtual key of an SDL scancode, 0 when it has none.
int virtual_key_from_scancode(int scancode);
// The character TranslateMessage makes of a key, 0 for none.
int character_for_key(int virtual_key);
void reset_keyboard();

}  // namespace platform::win32
