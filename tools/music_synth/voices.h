// The instruments of the score as voices: each note is rendered on its own into a stereo
// mix, so the result does not depend on the order in which notes are rendered.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/music_synth/score.h"

namespace music_synth {

struct Note {
  Instrument instrument = Instrument::Pad;
  uint64_t start = 0;   // first frame
  uint32_t length = 0;  // frames held (the voice's release comes after)
  float hz = 0.0f;
  float level = 1.0f;
  float pan = 0.5f;  // 0 left, 1 right
};

// Interleaved stereo buses: `dry` goes straight out, `send` through the echo.
struct Mix {
  uint32_t rate = 44100;
  std::vector<float> dry, send;
  explicit Mix(uint64_t frames, uint32_t rate);
  uint64_t frames() const { return dry.size() / 2; }
};

void render_note(const Note& note, Mix* mix);

// A ping-pong echo of the send bus added to the dry bus.
void apply_echo(Mix* mix, float delay_seconds, float feedback);

}  // namespace music_synth
