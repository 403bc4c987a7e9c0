// The clock streams follow without a sound device: the monotonic wall clock, or a
// virtual clock that moves by a fixed step at each presented frame.
#pragma once

namespace platform::win32 {

void clock_note_present();
void choose_wall_clock();
void choose_virtual_clock(double seconds_per_present);

}  // namespace platform::win32
