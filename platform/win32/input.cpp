/*
 * Feeds keyboard, mouse and close input from SDL and from a script into two places: the key table,
 * updated at once, and the raw input queue, turned into messages later. Script events are released
 * by the count of presented frames, which note_presented_frame() advances together with the
 * virtual clock. PeekMessageA drives both ends, calling pump_input() before it looks for a message
 * and queue_idle() when it finds none.
 */
#include "platform/win32/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>

#include "platform/present_target.h"
#include "platform/testing.h"
#include "platform/win32/frame_clock.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

struct InputState {
  bool script_installed = false;
  std::deque<testing::InputEvent> script;
  bool default_script_done = false;
  uint64_t presented = 0;
};

InputState& input() {
  static InputState s;
  return s;
}

HWND active_handle() {
  Window* active = active_top_level();
  return active ? active->handle : nullptr;
}

void key_input(int vk, bool down, HWND top, bool alt, bool repeat) {
  // An auto-repeat changes nothing in the table, as the key is already down. The table is updated
  // even without a target window, so key polling still works when no message can be queued.
  if (!repeat) key_event(vk, down);
  if (!top) return;
  RawInput in;
  in.kind = down ? RawInput::Kind::KeyDown : RawInput::Kind::KeyUp;
  in.top_level = top;
  in.virtual_key = vk;
  in.alt = alt;
  in.repeat = repeat;
  queue_input(in);
}

void mouse_input(RawInput::Kind kind, HWND top, const std::string& top_class, int x, int y) {
  RawInput in;
  in.kind = kind;
  in.top_level = top;
  in.top_level_class = top_class;
  in.x = x;
  in.y = y;
  queue_input(in);
  // The table changes now while the message waits for retrieval. After click() the button already
  // reads as up, but its pressed-since-query mark remains for GetAsyncKeyState.
  if (kind == RawInput::Kind::MouseDown) key_event(VK_LBUTTON, true);
  if (kind == RawInput::Kind::MouseUp) key_event(VK_LBUTTON, false);
}

void click(HWND top, const std::string& top_class, int x, int y) {
  mouse_input(RawInput::Kind::MouseMove, top, top_class, x, y);
  mouse_input(RawInput::Kind::MouseDown, top, top_class, x, y);
  mouse_input(RawInput::Kind::MouseUp, top, top_class, x, y);
}

void deliver(const testing::InputEvent& e) {
  using Kind = testing::InputEvent::Kind;
  switch (e.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
      key_input(e.virtual_key, e.kind == Kind::KeyDown, active_handle(), false, false);
      break;
    case Kind::Click:
      // The null handle leaves the window to be found by class name at retrieval, so the script
      // needs no handles.
      click(nullptr, e.window_class, e.x, e.y);
      break;
    case Kind::Close: {
      RawInput in;
      in.kind = RawInput::Kind::Close;
      in.top_level_class = e.window_class;
      queue_input(in);
      break;
    }
  }
}

void deliver_due_script_events() {
  InputState& s = input();
  // With presented at 3, events for frames 0 to 3 go out and one for frame 4 waits. Looking at the
  // front alone is enough because install_script() sorts by frame.
  while (!s.script.empty() && s.script.front().frame <= s.presented) {
    testing::InputEvent e = s.script.front();
    s.script.pop_front();
    deliver(e);
  }
}

void handle_sdl_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = virtual_key_from_scancode(e.key.keysym.scancode);
      if (vk == 0) return;
      Window* top = window_for_sdl_id(e.key.windowID);
      key_input(vk, e.type == SDL_KEYDOWN, top ? top->handle : nullptr, (e.key.keysym.mod & KMOD_ALT) != 0,
                e.key.repeat != 0);
      return;
    }
    case SDL_MOUSEMOTION:
      if (Window* top = window_for_sdl_id(e.motion.windowID)) {
        mouse_input(RawInput::Kind::MouseMove, top->handle, "", e.motion.x, e.motion.y);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return;
      if (Window* top = window_for_sdl_id(e.button.windowID)) {
        mouse_input(e.type == SDL_MOUSEBUTTONDOWN ? RawInput::Kind::MouseDown : RawInput::Kind::MouseUp, top->handle,
                    "", e.button.x, e.button.y);
      }
      return;
    case SDL_WINDOWEVENT: {
      Window* top = window_for_sdl_id(e.window.windowID);
      if (!top) return;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        // Being posted, this is retrieved ahead of raw input that is still waiting.
        post_message(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        invalidate(top, true, true);
        mark_surface_dirty(top);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        set_active_top_level(top);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

void pump_input() {
  deliver_due_script_events();
  if (is_headless()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_sdl_event(e);
}

void queue_idle() {
  InputState& s = input();
  if (s.script_installed || s.default_script_done || !is_headless()) return;
  // Without a display and without a script, the setup window's Start button is clicked.
  Window* setup = find_top_level_by_class("setup");
  if (!setup) return;
  for (HWND child : setup->children) {
    Window* c = find_window(child);
    if (!c || c->title != "Start") continue;
    // Set once the button is found, so an idle call made before the window has its controls leaves
    // the click for a later one.
    s.default_script_done = true;
    // A child's rectangle is in its parent's client coordinates, which is what a click on the
    // setup window needs: left 10 and right 90 give x = 50.
    click(nullptr, "setup", (c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2);
    return;
  }
}

void note_presented_frame() {
  ++input().presented;
  clock_note_present();
}

uint64_t presented_frames() { return input().presented; }

// The frame count returns to zero too, so a script installed afterwards counts its frames from
// here.
void reset_input() { input() = InputState{}; }

void install_script(std::vector<testing::InputEvent> events) {
  InputState& s = input();
  // A stable sort keeps events of the same frame in the order given, so a key's press stays ahead
  // of its release.
  std::stable_sort(events.begin(), events.end(),
                   [](const testing::InputEvent& a, const testing::InputEvent& b) { return a.frame < b.frame; });
  s.script_installed = true;
  s.script.assign(events.begin(), events.end());
}

}  // namespace platform::win32
