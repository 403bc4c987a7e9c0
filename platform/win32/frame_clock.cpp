/*
 * Gives the time in seconds from one shared Clock, either as real elapsed time or as a count of
 * presents times a fixed step. Choosing a clock replaces that state, so the count restarts at
 * zero.
 */
#include <chrono>

#include "platform/present_target.h"
#include "platform/win32/frame_clock.h"

namespace platform {

namespace {

struct Clock {
  bool virtual_clock = false;
  double step = 0.0;
  uint64_t presents = 0;  // since the virtual clock was chosen
};

Clock& clock() {
  static Clock c;
  return c;
}

std::chrono::steady_clock::time_point start_time() {
  static const std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  return t;
}

}  // namespace

double clock_seconds() {
  const Clock& c = clock();
  // With a step of 0.02, 50 presents read as 1.0 second however long they really took.
  if (c.virtual_clock) return c.step * static_cast<double>(c.presents);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time()).count();
}

bool clock_is_virtual() { return clock().virtual_clock; }

namespace win32 {

void clock_note_present() { ++clock().presents; }

void choose_wall_clock() {
  // Fixes the wall clock's origin if nothing has read it yet; an origin already set stays, so wall
  // time does not restart.
  start_time();
  clock() = Clock{};
}

void choose_virtual_clock(double seconds_per_present) { clock() = Clock{true, seconds_per_present, 0}; }

}  // namespace win32

}  // namespace platform
