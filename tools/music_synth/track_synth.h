// The production's music, synthesised: a short loop of kick, bass, chords and an arpeggio.
#pragma once

#include <cstdint>
#include <vector>

namespace music_synth {

// `seconds` of stereo music at `rate`, interleaved left/right in -1..1; the same arguments
// always give the same samples.
std::vector<float> synthesise_track(float seconds, uint32_t rate);

}  // namespace music_synth
