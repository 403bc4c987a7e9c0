/*
 * Turns the text of a score into a Score, one line at a time. load_score reads the file into a
 * string for parse_score, which empties the Score, hands each line to one Parser and then calls
 * its finish. Names are looked up in finish, so a section may stand above the patterns it uses.
 * The first fault ends the parse with a message and leaves the Score partly filled. The sequencing
 * in track_synth.cpp relies on the checks made here.
 */
#include "tools/music_synth/score.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace music_synth {
namespace {

// "A4" = 0, "C5" = 3, "F#3" = -15, "Bb4" = 1.
bool parse_note(const std::string& s, int* semitones) {
  static const int LETTER[7] = {0, 2, -9, -7, -5, -4, -2};  // A B C D E F G within A4's octave
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
  // C to G are negative because an octave starts at C, nine semitones below its A. C5 gives -9 +
  // 12 = 3, and F#3 gives -4 + 1 - 12 = -15.
  int value = LETTER[s[0] - 'A'];
  size_t i = 1;
  if (s[i] == '#') value += 1, ++i;
  else if (s[i] == 'b') value -= 1, ++i;
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return false;
  // Octave numbers change at C: A4 and C5 are three semitones apart.
  int octave = s[i] - '0';
  *semitones = value + 12 * (octave - 4);
  return true;
}

bool parse_chord(const std::string& s, Chord* chord) {
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
  std::string name = s;
  // Bbm becomes Bb with minor set. The first character is already known to be a letter from A to
  // G, so removing the m never empties the name.
  chord->minor = name.back() == 'm';
  if (chord->minor) name.pop_back();
  // The chord roots sit in the octave from A3 to G#4.
  if (!parse_note(name + "4", &chord->root)) return false;
  // A, Bb and B come out at 0 to 2 and drop an octave, while C to G# are already negative: A gives
  // -12 and C gives -9.
  if (chord->root >= 0) chord->root -= 12;
  return true;
}

bool known_steps(const std::string& steps, const char* allowed) {
  if (steps.size() != STEPS_PER_BAR) return false;
  for (char c : steps)
    if (!std::strchr(allowed, c)) return false;
  return true;
}

bool instrument_named(const std::string& name, Instrument* out) {
  static const std::pair<const char*, Instrument> NAMES[] = {
      {"kick", Instrument::Kick}, {"snare", Instrument::Snare}, {"hat", Instrument::Hat}, {"bass", Instrument::Bass},
      {"pad", Instrument::Pad},   {"arp", Instrument::Arp},     {"lead", Instrument::Lead}};
  for (const auto& [n, i] : NAMES) {
    if (name == n) {
      *out = i;
      return true;
    }
  }
  return false;
}

// The pattern table an instrument's parts name.
const void* pattern_table(const Score& score, Instrument instrument, const std::string& name) {
  switch (instrument) {
    case Instrument::Kick:
    case Instrument::Snare:
    case Instrument::Hat:
      return score.drums.count(name) ? &score.drums.at(name) : nullptr;
    case Instrument::Bass:
      return score.bass.count(name) ? &score.bass.at(name) : nullptr;
    case Instrument::Arp:
      return score.arps.count(name) ? &score.arps.at(name) : nullptr;
    case Instrument::Lead:
      return score.melodies.count(name) ? &score.melodies.at(name) : nullptr;
    // A pad has no pattern to find, so it gets an address that is not null; finish tests the
    // result for null and nothing else.
    case Instrument::Pad:
      return &score;
  }
  return nullptr;
}

class Parser {
 public:
  Parser(Score* score, std::string* error) : score_(score), error_(error) {}

  bool line(int number, const std::string& text) {
    number_ = number;
    // A word that starts with # starts a comment (C# is a note, not a comment).
    size_t comment = 0;
    while ((comment = text.find('#', comment)) != std::string::npos && comment > 0 && !std::isspace(static_cast<unsigned char>(text[comment - 1]))) ++comment;
    std::string body = text.substr(0, comment);
    std::istringstream in(body);
    std::string keyword, name;
    if (!(in >> keyword)) return true;
    // Tempo is handled before a name is read because its argument is a number. The range keeps a
    // step between 0.05 s at 300 and 0.5 s at 30.
    if (keyword == "tempo") {
      if (!(in >> score_->tempo) || !(score_->tempo >= 30.0f && score_->tempo <= 300.0f))
        return fail("a tempo from 30 to 300 beats per minute");
      return true;
    }
    if (!(in >> name)) return fail("a name after " + keyword);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (keyword == "progression") return progression(name, words);
    if (keyword == "drums") return steps(name, words, ".xo", &score_->drums);
    if (keyword == "bass") return steps(name, words, ".-rfo", &score_->bass);
    if (keyword == "arp") return steps(name, words, ".012345", &score_->arps);
    if (keyword == "melody") return melody(name, words);
    if (keyword == "section") return section(name, words);
    return fail("a known keyword, not " + keyword);
  }

  // sequence_notes looks these names up with at(), which throws for a missing one, so the
  // references are settled here before the score is used.
  bool finish() {
    for (const Section& s : score_->sections) {
      if (!score_->progressions.count(s.progression)) return fail("progression " + s.progression + " of section " + s.name);
      for (const Part& p : s.parts) {
        if (!pattern_table(*score_, p.instrument, p.pattern))
          return fail("pattern " + p.pattern + " used in section " + s.name);
      }
    }
    if (score_->sections.empty()) return fail("at least one section");
    return true;
  }

 private:
  bool fail(const std::string& wanted) {
    *error_ = "score line " + std::to_string(number_) + ": expected " + wanted;
    return false;
  }

  bool progression(const std::string& name, const std::vector<std::string>& words) {
    std::vector<Chord> chords;
    for (const std::string& w : words) {
      Chord c;
      if (!parse_chord(w, &c)) return fail("a chord, not " + w);
      chords.push_back(c);
    }
    // sequence_notes takes the bar number modulo the chord count, so an empty progression would
    // divide by zero there.
    if (chords.empty()) return fail("chords in progression " + name);
    score_->progressions[name] = chords;
    return true;
  }

  bool steps(const std::string& name, const std::vector<std::string>& words, const char* allowed,
             std::map<std::string, std::string>* table) {
    std::string joined;
    // The words are joined, so sixteen steps may be written in groups, such as x... x... x...
    // x..., and still make one bar.
    for (const std::string& w : words) joined += w;
    if (!known_steps(joined, allowed)) return fail(std::string("16 steps of ") + allowed + " for " + name);
    (*table)[name] = joined;
    return true;
  }

  bool melody(const std::string& name, const std::vector<std::string>& words) {
    std::vector<MelodyNote> notes;
    int bar_steps = 0;
    for (const std::string& w : words) {
      if (w == "|") {
        // A bar must be full when its | comes, so no note crosses a bar line: A4:8 -:8 | C5:16
        // passes with 16 and 16.
        if (bar_steps != STEPS_PER_BAR) return fail("16 steps in each bar of melody " + name);
        bar_steps = 0;
        continue;
      }
      size_t colon = w.find(':');
      MelodyNote n;
      if (colon == std::string::npos) return fail("NOTE:STEPS, not " + w);
      std::string pitch = w.substr(0, colon);
      n.steps = std::atoi(w.c_str() + colon + 1);
      n.rest = pitch == "-";
      // atoi gives 0 when no number follows the colon, so that is refused too. Sequencer::lead
      // needs this, since notes without length would never move it on.
      if ((!n.rest && !parse_note(pitch, &n.semitones)) || n.steps <= 0) return fail("NOTE:STEPS, not " + w);
      bar_steps += n.steps;
      notes.push_back(n);
    }
    // The last bar has no | after it. This also refuses a melody without notes, which lead could
    // not cycle through.
    if (bar_steps != STEPS_PER_BAR) return fail("16 steps in each bar of melody " + name);
    score_->melodies[name] = notes;
    return true;
  }

  bool section(const std::string& name, const std::vector<std::string>& words) {
    Section s;
    s.name = name;
    if (words.size() < 2 || (s.bars = std::atoi(words[0].c_str())) <= 0) return fail("BARS PROGRESSION after section");
    s.progression = words[1];
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w == "fadein") { s.fade_in = true; continue; }
      if (w == "fadeout") { s.fade_out = true; continue; }
      Part p;
      std::string instrument = w.substr(0, w.find_first_of("=@"));
      if (!instrument_named(instrument, &p.instrument)) return fail("an instrument, not " + instrument);
      size_t eq = w.find('='), at = w.find('@');
      if (eq != std::string::npos) p.pattern = w.substr(eq + 1, at == std::string::npos ? std::string::npos : at - eq - 1);
      if (at != std::string::npos) p.level = std::strtof(w.c_str() + at + 1, nullptr);
      // Without an @ the level stays 1. strtof gives 0 for text that is no number, which fails
      // here, and the negated test refuses NaN as well.
      if (!(p.level > 0.0f && p.level <= 2.0f)) return fail("a level in (0, 2] in " + w);
      // A pad must have no pattern and the other instruments must name one; the test is true when
      // the two conditions disagree.
      if (p.pattern.empty() != (p.instrument == Instrument::Pad)) return fail("INSTRUMENT=PATTERN, not " + w);
      s.parts.push_back(p);
    }
    // Sections are kept in the order written, not by name, so a repeated name plays again, whereas
    // a repeated pattern name replaces the earlier pattern.
    score_->sections.push_back(s);
    return true;
  }

  Score* score_;
  std::string* error_;
  int number_ = 0;
};

}  // namespace

int Score::bar_count() const {
  int bars = 0;
  for (const Section& s : sections) bars += s.bars;
  return bars;
}

bool parse_score(const std::string& text, Score* score, std::string* error) {
  *score = Score();
  Parser parser(score, error);
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    if (!parser.line(++number, line)) return false;
  }
  return parser.finish();
}

bool load_score(const std::string& path, Score* score, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return parse_score(text.str(), score, error);
}

}  // namespace music_synth
