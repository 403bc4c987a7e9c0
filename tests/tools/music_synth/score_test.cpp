#include "tools/music_synth/score.h"

#include <gtest/gtest.h>

#include "tools/music_synth/track_synth.h"

namespace music_synth {
namespace {

const char* const SMALL_SCORE = R"(
tempo 120
progression p Am C# Bb   # comment
drums k x...o...x...o...
bass b r-..f.o.r...r---
arp a 0123 45.. .... ....
melody m A4:8 -:4 C5:4 | E5:16
section one 2 p kick=k bass=b@0.5 pad
section two 1 p arp=a lead=m fadeout
)";

TEST(Score, ReadsEveryKindOfLine) {
  Score score;
  std::string error;
  ASSERT_TRUE(parse_score(SMALL_SCORE, &score, &error)) << error;
  EXPECT_EQ(score.tempo, 120.0f);
  EXPECT_EQ(score.bar_count(), 3);
  EXPECT_FLOAT_EQ(score.seconds(), 6.0f);

  // Chord roots sit from A3 to G#4: Am is A3, C# is C#4, Bb is Bb3.
  const std::vector<Chord>& p = score.progressions.at("p");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].root, -12);
  EXPECT_TRUE(p[0].minor);
  EXPECT_EQ(p[1].root, -8);
  EXPECT_FALSE(p[1].minor);
  EXPECT_EQ(p[2].root, -11);

  EXPECT_EQ(score.arps.at("a"), "012345..........");
  const std::vector<MelodyNote>& m = score.melodies.at("m");
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[1].rest, true);
  EXPECT_EQ(m[2].semitones, 3);  // C5 is three semitones above A4
  EXPECT_EQ(m[3].semitones, 7);
  EXPECT_EQ(m[3].steps, 16);

  ASSERT_EQ(score.sections.size(), 2u);
  EXPECT_EQ(score.sections[0].parts[1].level, 0.5f);
  EXPECT_TRUE(score.sections[1].fade_out);
  EXPECT_FALSE(score.sections[1].fade_in);
}

TEST(Score, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"tempo 10", "score line 1: expected a tempo"},
      {"drums k x...", "score line 1: expected 16 steps"},
      {"drums k x..............q", "score line 1: expected 16 steps"},
      {"\nmelody m A4:8", "score line 2: expected 16 steps in each bar"},
      {"melody m H4:16", "score line 1: expected NOTE:STEPS"},
      {"progression p Am Xm", "score line 1: expected a chord"},
      {"progression p A\nsection s 1 p flute", "score line 2: expected an instrument"},
      {"progression p A\nsection s 1 p kick", "score line 2: expected INSTRUMENT=PATTERN"},
      {"progression p A\nsection s 1 p kick=none", "expected pattern none used in section s"},
      {"section s 1 q pad", "expected progression q of section s"},
      {"progression p A\nsection s 1 p pad@3", "score line 2: expected a level"},
      {"tempo 120", "expected at least one section"},
      {"loop forever", "score line 1: expected a known keyword"},
  };
  for (const Case& c : cases) {
    Score score;
    std::string error;
    EXPECT_FALSE(parse_score(c.text, &score, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(Sequencer, PlacesNotesOnTheirSteps) {
  Score score;
  std::string error;
  ASSERT_TRUE(parse_score(SMALL_SCORE, &score, &error)) << error;
  const uint32_t rate = 8000;
  const uint32_t step = rate / 8;  // a sixteenth at 120 beats per minute
  std::vector<Note> kicks, bass, pads, arps, leads;
  for (const Note& n : sequence_notes(score, rate)) {
    switch (n.instrument) {
      case Instrument::Kick: kicks.push_back(n); break;
      case Instrument::Bass: bass.push_back(n); break;
      case Instrument::Pad: pads.push_back(n); break;
      case Instrument::Arp: arps.push_back(n); break;
      case Instrument::Lead: leads.push_back(n); break;
      default: break;
    }
  }
  // Two bars of four kicks, the soft ones at half level.
  ASSERT_EQ(kicks.size(), 8u);
  EXPECT_EQ(kicks[1].start, 4u * step);
  EXPECT_EQ(kicks[1].level, 0.5f);
  EXPECT_EQ(kicks[4].start, 16u * step);

  // Bass: root held two steps, the fifth, the octave, then a root held four steps.
  ASSERT_EQ(bass.size(), 10u);
  EXPECT_EQ(bass[0].length, 2u * step);
  EXPECT_FLOAT_EQ(bass[0].hz, 55.0f);          // A1, two octaves below the chord root
  EXPECT_NEAR(bass[1].hz, 82.4069f, 0.001f);   // E2
  EXPECT_FLOAT_EQ(bass[2].hz, 110.0f);         // A2
  EXPECT_EQ(bass[4].length, 4u * step);
  EXPECT_EQ(bass[4].level, 0.5f);
  EXPECT_NEAR(bass[5].hz, 69.2957f, 0.001f);  // the second bar on C#

  // A four-note pad chord a bar: root, third, fifth and octave.
  ASSERT_EQ(pads.size(), 8u);
  EXPECT_FLOAT_EQ(pads[0].hz, 220.0f);
  EXPECT_FLOAT_EQ(pads[3].hz, 440.0f);
  EXPECT_EQ(pads[4].length, 16u * step);

  // The third bar: the arpeggio over the first chord again, an octave up; the melody's
  // rest is skipped and its last note cut at the section's end.
  ASSERT_EQ(arps.size(), 6u);
  EXPECT_EQ(arps[0].start, 32u * step);
  EXPECT_FLOAT_EQ(arps[0].hz, 440.0f);
  EXPECT_FLOAT_EQ(arps[5].hz, 1318.51f);
  ASSERT_EQ(leads.size(), 2u);
  EXPECT_EQ(leads[1].start, 44u * step);
  EXPECT_EQ(leads[1].length, 4u * step);
}

TEST(Track, IsTheScoresLengthAndTheSameEveryTime) {
  Score score;
  std::string error;
  ASSERT_TRUE(parse_score(SMALL_SCORE, &score, &error)) << error;
  std::vector<float> a = synthesise_track(score, 0.0f, 8000);
  EXPECT_EQ(a.size(), 2u * 6u * 8000u);
  EXPECT_EQ(a, synthesise_track(score, 0.0f, 8000));
  float peak = 0.0f;
  for (float v : a) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LE(peak, 1.0f);
  // Starts and ends without a click.
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_LT(std::abs(a[a.size() - 1]), 1e-3f);
  // A shorter cut is the same music up to its fade.
  std::vector<float> cut = synthesise_track(score, 2.0f, 8000);
  ASSERT_EQ(cut.size(), 2u * 2u * 8000u);
  EXPECT_EQ(cut[2 * 8000], a[2 * 8000]);
}

TEST(Score, TheProductionsScoreReads) {
  Score score;
  std::string error;
  ASSERT_TRUE(load_score(QV_SOURCE_DIR "/data/music/score.txt", &score, &error)) << error;
  EXPECT_EQ(score.bar_count(), 64);
  EXPECT_FLOAT_EQ(score.seconds(), 128.0f);
}

}  // namespace
}  // namespace music_synth
