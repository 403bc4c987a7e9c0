#include "tools/music_synth/track_synth.h"

#include <cmath>

namespace music_synth {
namespace {

constexpr float PI = 3.14159265f;
constexpr float BEATS_PER_SECOND = 2.0f;  // 120 beats per minute

float note_hz(int semitones_from_a4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitones_from_a4) / 12.0f); }

// Roots of the four bars (A minor, F, C, G) as semitones from A4, and their chords.
constexpr int BAR_ROOTS[4] = {0, -4, 3, -2};
constexpr int CHORD_STEPS[4][3] = {{0, 3, 7}, {0, 4, 7}, {0, 4, 7}, {0, 4, 7}};

}  // namespace

std::vector<float> synthesise_track(float seconds, uint32_t rate) {
  const uint64_t frames = static_cast<uint64_t>(seconds * static_cast<float>(rate));
  std::vector<float> out(frames * 2, 0.0f);
  const float dt = 1.0f / static_cast<float>(rate);
  for (uint64_t i = 0; i < frames; ++i) {
    // Time within the beat is kept small so float phases stay precise over long tracks.
    uint64_t beat = i * 2 / rate;  // BEATS_PER_SECOND beats each second
    float tb = static_cast<float>(i - beat * rate / 2) * dt;
    int bar = static_cast<int>((beat / 4) % 4);
    int step16 = static_cast<int>(tb * BEATS_PER_SECOND * 4.0f);  // sixteenth within the beat
    float t16 = tb - static_cast<float>(step16) / (BEATS_PER_SECOND * 4.0f);

    // Kick: a falling sine with a fast decay, on every beat.
    float kick_phase = 2.0f * PI * (50.0f * tb + 60.0f * (1.0f - std::exp(-tb * 30.0f)) / 30.0f);
    float kick = std::sin(kick_phase) * std::exp(-tb * 9.0f) * 0.55f;

    // Bass: the bar's root two octaves down, pulsing on the off-beats.
    float bass_hz = note_hz(BAR_ROOTS[bar] - 24);
    float bass_env = tb >= 0.25f ? std::exp(-(tb - 0.25f) * 6.0f) : 0.0f;
    float bass_phase = std::fmod(bass_hz * tb, 1.0f);
    float bass = (2.0f * bass_phase - 1.0f) * bass_env * 0.18f;

    // Pad: the bar's chord, soft sines.
    float pad = 0.0f;
    for (int n = 0; n < 3; ++n) {
      float hz = note_hz(BAR_ROOTS[bar] + CHORD_STEPS[bar][n] - 12);
      pad += std::sin(2.0f * PI * std::fmod(hz * tb, 1.0f)) * 0.06f;
    }

    // Arpeggio: chord notes in sixteenths, one octave up, panned with the step.
    int arp_note = CHORD_STEPS[bar][(step16 + static_cast<int>(beat)) % 3] + 12 * ((step16 / 3) % 2);
    float arp_hz = note_hz(BAR_ROOTS[bar] + arp_note);
    float arp = std::sin(2.0f * PI * std::fmod(arp_hz * t16, 1.0f)) * std::exp(-t16 * 25.0f) * 0.16f;
    float pan = 0.5f + 0.35f * std::sin(static_cast<float>(beat % 8) * (PI / 4.0f));

    // Fades of 50 ms at both ends, so the track starts and stops without a click.
    float t = static_cast<float>(i) * dt;
    float fade = std::fmin(1.0f, std::fmin(t, seconds - t) * 20.0f);
    float centre = (kick + bass + pad) * fade;
    out[2 * i] = centre + arp * (1.0f - pan) * fade;
    out[2 * i + 1] = centre + arp * pan * fade;
  }
  return out;
}

}  // namespace music_synth
