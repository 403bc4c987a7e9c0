/*
 * Turns a parsed Score into stereo samples. sequence_notes walks sections, parts and bars and lets
 * a Sequencer append notes placed in frames; synthesise_track renders them into a Mix, runs the
 * echo over it, then applies the fades and the limiter. The score must have passed parse_score,
 * because names are looked up with at() and step strings are indexed without further checks.
 */
#include "tools/music_synth/track_synth.h"

#include <algorithm>
#include <cmath>

namespace music_synth {
namespace {

float note_hz(int semitones_from_a4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitones_from_a4) / 12.0f); }

// Root, third and fifth of a chord, as semitones above its root.
int chord_tone(const Chord& chord, int index) {
  // Indexes from 3 up repeat the triad an octave higher: index 4 of a minor chord is 3 + 12 = 15
  // semitones.
  static const int MAJOR[3] = {0, 4, 7}, MINOR[3] = {0, 3, 7};
  return (chord.minor ? MINOR : MAJOR)[index % 3] + 12 * (index / 3);
}

struct Sequencer {
  const Score& score;
  uint32_t rate;
  std::vector<Note> notes;

  // Each position is computed from the start of the track, so rounding does not add up. At 120
  // beats per minute and 44100 Hz a step is 5512.5 frames: step 1 starts at 5513 and step 2 at
  // 11025.
  uint64_t frame_of(uint64_t step) const {
    return static_cast<uint64_t>(static_cast<double>(step) * score.seconds_per_step() * rate + 0.5);
  }
  void add(Instrument instrument, uint64_t step, uint64_t steps, float hz, float level, float pan) {
    Note n;
    n.instrument = instrument;
    n.start = frame_of(step);
    // The difference of two rounded positions, so a note ends exactly where the next step starts.
    n.length = static_cast<uint32_t>(frame_of(step + steps) - n.start);
    n.hz = hz;
    n.level = level;
    n.pan = pan;
    notes.push_back(n);
  }

  void drums(const Part& part, const std::string& steps, uint64_t bar_step) {
    for (int s = 0; s < STEPS_PER_BAR; ++s) {
      if (steps[s] == '.') continue;
      add(part.instrument, bar_step + s, 1, 0.0f, part.level * (steps[s] == 'o' ? 0.5f : 1.0f), 0.5f);
    }
  }

  void bass(const Part& part, const std::string& steps, const Chord& chord, uint64_t bar_step) {
    for (int s = 0; s < STEPS_PER_BAR; ++s) {
      char c = steps[s];
      if (c == '.' || c == '-') continue;
      // Each - lengthens the note before it within this bar: r---f-.. holds a root for 4 steps and
      // a fifth for 2. A - that opens a bar or follows a . is silent.
      int held = 1;
      while (s + held < STEPS_PER_BAR && steps[s + held] == '-') ++held;
      int offset = c == 'f' ? 7 : c == 'o' ? 12 : 0;
      add(Instrument::Bass, bar_step + s, held, note_hz(chord.root - 24 + offset), part.level, 0.5f);
    }
  }

  void arp(const Part& part, const std::string& steps, const Chord& chord, uint64_t bar_step) {
    for (int s = 0; s < STEPS_PER_BAR; ++s) {
      if (steps[s] == '.') continue;
      int tone = chord_tone(chord, steps[s] - '0');
      add(Instrument::Arp, bar_step + s, 1, note_hz(chord.root + 12 + tone), part.level, s % 2 ? 0.75f : 0.25f);
    }
  }

  void pad(const Part& part, const Chord& chord, uint64_t bar_step) {
    for (int i = 0; i < 4; ++i) add(Instrument::Pad, bar_step, STEPS_PER_BAR, note_hz(chord.root + chord_tone(chord, i)), part.level, 0.5f);
  }

  // The melody cycles from the section's first bar and is cut at its end.
  void lead(const Part& part, const std::vector<MelodyNote>& melody, uint64_t first_step, uint64_t end_step) {
    uint64_t step = first_step;
    // The loop ends because parse_score admits no empty melody and no note without length. A
    // three-bar melody in a four-bar section plays bars 1, 2, 3, 1.
    for (size_t i = 0; step < end_step; i = (i + 1) % melody.size()) {
      const MelodyNote& n = melody[i];
      uint64_t steps = std::min<uint64_t>(n.steps, end_step - step);
      if (!n.rest) add(Instrument::Lead, step, steps, note_hz(n.semitones), part.level, 0.5f);
      step += n.steps;
    }
  }
};

}  // namespace

std::vector<Note> sequence_notes(const Score& score, uint32_t rate) {
  Sequencer seq{score, rate, {}};
  uint64_t section_step = 0;
  for (const Section& section : score.sections) {
    const std::vector<Chord>& chords = score.progressions.at(section.progression);
    const uint64_t end_step = section_step + static_cast<uint64_t>(section.bars) * STEPS_PER_BAR;
    for (const Part& part : section.parts) {
      // A melody may span several bars, so the lead gets the whole section at once; the other
      // parts start afresh in each bar.
      if (part.instrument == Instrument::Lead) {
        seq.lead(part, score.melodies.at(part.pattern), section_step, end_step);
        continue;
      }
      for (int bar = 0; bar < section.bars; ++bar) {
        const Chord& chord = chords[bar % chords.size()];
        const uint64_t bar_step = section_step + static_cast<uint64_t>(bar) * STEPS_PER_BAR;
        switch (part.instrument) {
          case Instrument::Kick:
          case Instrument::Snare:
          case Instrument::Hat: seq.drums(part, score.drums.at(part.pattern), bar_step); break;
          case Instrument::Bass: seq.bass(part, score.bass.at(part.pattern), chord, bar_step); break;
          case Instrument::Arp: seq.arp(part, score.arps.at(part.pattern), chord, bar_step); break;
          case Instrument::Pad: seq.pad(part, chord, bar_step); break;
          case Instrument::Lead: break;
        }
      }
    }
    section_step = end_step;
  }
  return seq.notes;
}

std::vector<float> synthesise_track(const Score& score, float seconds, uint32_t rate) {
  const float whole = score.seconds();
  if (!(seconds > 0.0f) || seconds > whole) seconds = whole;
  const uint64_t frames = static_cast<uint64_t>(static_cast<double>(seconds) * rate);
  Mix mix(frames, rate);
  for (const Note& note : sequence_notes(score, rate)) {
    if (note.start < frames) render_note(note, &mix);
  }
  // Runs after the last note, since it reads what the voices sent. Three steps at 120 beats per
  // minute are 0.375 s.
  apply_echo(&mix, 3.0f * score.seconds_per_step(), 0.38f);

  // Section fades, then a soft limiter and 50 ms fades at both ends against clicks.
  std::vector<float> gain(frames, 1.0f);
  uint64_t section_start = 0;
  const float frames_per_bar = STEPS_PER_BAR * score.seconds_per_step() * static_cast<float>(rate);
  for (const Section& section : score.sections) {
    const uint64_t length = static_cast<uint64_t>(static_cast<float>(section.bars) * frames_per_bar);
    // The second bound stops at the requested length, which may cut a section short. With both
    // fades the gain is x(1 - x), at most 0.25 halfway.
    for (uint64_t i = 0; i < length && section_start + i < frames; ++i) {
      float x = static_cast<float>(i) / static_cast<float>(length);
      if (section.fade_in) gain[section_start + i] *= x;
      if (section.fade_out) gain[section_start + i] *= 1.0f - x;
    }
    section_start += length;
  }
  const float dt = 1.0f / static_cast<float>(rate);
  std::vector<float> out(frames * 2);
  for (uint64_t i = 0; i < frames; ++i) {
    float t = static_cast<float>(i) * dt;
    float edge = std::min(1.0f, std::min(t, seconds - t) * 20.0f);
    // tanh keeps the result within 0.92; quiet samples pass at 1.1 * 0.92, about 1.01, and a mix
    // value of 1 comes out near 0.74. The section gain goes in before tanh, so a fade also eases
    // the limiting.
    for (int c = 0; c < 2; ++c) out[2 * i + c] = std::tanh(1.1f * mix.dry[2 * i + c] * gain[i]) * 0.92f * edge;
  }
  return out;
}

}  // namespace music_synth
