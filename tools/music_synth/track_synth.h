// The production's music, synthesised from its score: drums, bass, pad, arpeggio and lead,
// with an echo and a gentle limiter.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/music_synth/score.h"
#include "tools/music_synth/voices.h"

namespace music_synth {

// The notes the score plays, in time order of their sections.
std::vector<Note> sequence_notes(const Score& score, uint32_t rate);

// The first `seconds` of the score (all of it when `seconds` is 0 or longer) as stereo at
// `rate`, interleaved left/right in -1..1; the same arguments always give the same samples.
std::vector<float> synthesise_track(const Score& score, float seconds, uint32_t rate);

}  // namespace music_synth
