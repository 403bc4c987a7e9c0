// The music's score as written in data/music/score.txt: tempo, chord progressions, step
// patterns, melodies and the sections that arrange them bar by bar.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace music_synth {

constexpr int STEPS_PER_BAR = 16;
constexpr int BEATS_PER_BAR = 4;

enum class Instrument { Kick, Snare, Hat, Bass, Pad, Arp, Lead };

// A chord as semitones from A4 of its root and whether its third is minor.
struct Chord {
  int root = 0;
  bool minor = false;
};

// One note of a melody: semitones from A4, or a rest.
struct MelodyNote {
  int semitones = 0;
  bool rest = false;
  int steps = 0;
};

struct Part {
  Instrument instrument = Instrument::Pad;
  std::string pattern;  // a drum, bass, arp or melody name; empty for the pad
  float level = 1.0f;
};

struct Section {
  std::string name;
  int bars = 0;
  std::string progression;
  std::vector<Part> parts;
  bool fade_in = false, fade_out = false;
};

struct Score {
  float tempo = 120.0f;  // beats per minute
  std::map<std::string, std::vector<Chord>> progressions;
  std::map<std::string, std::string> drums, bass, arps;  // 16 step characters each
  std::map<std::string, std::vector<MelodyNote>> melodies;
  std::vector<Section> sections;

  int bar_count() const;
  float seconds_per_step() const { return 60.0f / tempo / 4.0f; }
  float seconds() const { return static_cast<float>(bar_count() * STEPS_PER_BAR) * seconds_per_step(); }
};

// Parses a score; on a fault returns false with a message naming the line.
bool parse_score(const std::string& text, Score* score, std::string* error);
bool load_score(const std::string& path, Score* score, std::string* error);

}  // namespace music_synth
