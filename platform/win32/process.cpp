#include "platform/process.h"

#include <windows.h>

#include <SDL2/SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/present_target.h"
#include "platform/win32/process_state.h"

namespace platform {

namespace {

struct ProcessState {
  bool started = false;
  bool headless = false;
  bool force_headless = false;
  bool exit_hooks_ran = false;
  std::vector<void (*)()> exit_hooks;
};

ProcessState& process() {
  static ProcessState p;
  return p;
}

bool driver_is_headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// Wayland's client library prints an error when asked to connect without a socket to
// find; X11's needs a display name. Neither set: there is no display to try.
bool display_named() {
  if (std::getenv("SDL_VIDEODRIVER")) return true;  // the user's choice is tried as it is
  const bool wayland = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
  if (!wayland && std::getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  return wayland || std::getenv("DISPLAY");
}

// With no display (or when forced), SDL's offscreen driver where built in, else dummy.
void init_video(bool headless_only) {
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!headless_only && display_named() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    process().headless = driver_is_headless();
    return;
  }
  for (const char* driver : {"offscreen", "dummy"}) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) break;
  }
  process().headless = true;
}

void run_exit_hooks_once() {
  ProcessState& p = process();
  if (p.exit_hooks_ran) return;
  // Set before the loop so that a hook which itself exits does not start the hooks again. They run
  // last added first.
  p.exit_hooks_ran = true;
  for (auto it = p.exit_hooks.rbegin(); it != p.exit_hooks.rend(); ++it) (*it)();
}

void at_exit() {
  run_exit_hooks_once();
  SDL_Quit();
}

}  // namespace

void start() {
  ProcessState& p = process();
  if (p.started) return;
  p.started = true;
  clock_seconds();  // the wall clock counts from here
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  init_video(p.force_headless);
  std::atexit(at_exit);
}

HINSTANCE module_instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

void add_exit_hook(void (*hook)()) {
  if (hook) process().exit_hooks.push_back(hook);
}

bool is_headless() {
  start();
  return process().headless;
}

namespace win32 {

void set_forced_headless(bool headless) {
  ProcessState& p = process();
  p.force_headless = headless;
  // Before start() the choice is just stored for it; afterwards video restarts when the mode
  // really changes.
  if (!p.started || p.headless == headless) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  init_video(headless);
}

}  // namespace win32

}  // namespace platform

void WINAPI ExitProcess(UINT exit_code) {
  platform::run_exit_hooks_once();
  SDL_Quit();
  std::fflush(nullptr);
  // _exit skips atexit handlers and stdio flushing, so the hooks, SDL_Quit and fflush have to come
  // first.
  _exit(static_cast<int>(exit_code));
}
