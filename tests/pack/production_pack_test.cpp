/*
 * Loads the pack linked into the executable and compares it with the music file in the build tree,
 * then tests the production parser and the pack writer's checks without a project.
 * parse_production turns a string and a variable map into a ProductionDesc; PackWriter takes
 * single fields and throws when a value does not fit. Only the first test uses the PackTest
 * fixture and its recorded progress.
 */
#include <filesystem>

#include "pack_test_support.h"
#include "timeline/effect.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

// The executable's own pack, reached through g_pack_sizes.
TEST_F(PackTest, EmbeddedPackLoadsItsMusicAndTimeline) {
  // The load below reads through this pointer, so a null must end the test here.
  ASSERT_NE(g_pack_sizes, nullptr);
  load_project(project_.get(), g_pack_sizes);
  const Project& p = *project_;
  ASSERT_EQ(p.music_count, 1u);
  const auto ogg_size = std::filesystem::file_size(QV_BINARY_DIR "/generated/music/music.ogg");
  EXPECT_EQ(p.music[0].size, ogg_size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.music[0].data), 4), "OggS");
  // The timeline opens with the clear behind everything; loading steps the bar up to full.
  ASSERT_GE(p.main_timeline.count, 1u);
  EXPECT_EQ(p.main_timeline.items[0]->type, 6u);
  EXPECT_GT(p.scene_count, 0u);
  const std::vector<float> progress = recorded_progress();
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0.0f);
  EXPECT_EQ(progress.back(), 1.0f);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << i;
}

TEST(ProductionSource, ParsesEffectsTracksAndModulatorsIntoTheirLists) {
  const std::string source = R"(# comment
step 0.5
placeholders 3
list
effect 8 0 2 : 0 0 1.0 1.0
effect 6 0.5 1 parent 1 : 0.1 0.2 0.3 1.0 | 2 | 0x10 | 1.0  # a child
track 2 1 4 : 0 3 0 0 0 1.0 2.0 ; 1.0 4 0 0 0 3.0 4.0
modulator 3 7 0.5 2.0 4 8
main
effect 10 ${START} 3 : 1
)";
  ProductionDesc desc = parse_production(source, {{"START", "1.5"}});
  EXPECT_TRUE(desc.explicit_step);
  EXPECT_EQ(desc.progress_step, 0.5f);
  EXPECT_EQ(desc.placeholders, 3u);
  ASSERT_EQ(desc.effect_lists.size(), 1u);
  // Track and modulator lines attach to the effect above them, so the list still counts two.
  ASSERT_EQ(desc.effect_lists[0].size(), 2u);
  const EffectDesc& child = desc.effect_lists[0][1];
  EXPECT_EQ(child.parent, 1u);
  ASSERT_EQ(child.params.size(), 4u);
  EXPECT_EQ(child.params[0].words.size(), 4u);
  EXPECT_EQ(child.params[2].words[0], 0x10u);
  ASSERT_EQ(child.tracks.size(), 1u);
  // Keys split at the semicolon; key 1 ends in 3.0 4.0, its two values.
  EXPECT_EQ(child.tracks[0].keys[1].values[1], 4.0f);
  EXPECT_EQ(child.tracks[0].keys[1].type, 4u);
  EXPECT_EQ(child.modulators[0].target_offset, 8u);
  ASSERT_EQ(desc.main_timeline.size(), 1u);
  EXPECT_EQ(desc.main_timeline[0].start, 1.5f);
}

TEST(ProductionSource, MalformedLinesNameTheirLine) {
  // Gives the exception's text, or "accepted" if the source parses, so a missing error fails with
  // a readable mismatch.
  auto error_of = [](const std::string& source) -> std::string {
    try {
      parse_production(source, {});
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "accepted";
  };
  EXPECT_EQ(error_of("main\nbogus 1\n"), "line 2: unknown line");
  EXPECT_EQ(error_of("track 1 1 0 : 0 3 0 0 0 1.0\n"), "line 1: a track before any effect");
  EXPECT_EQ(error_of("effect 6 0 x\n"), "line 1: not a number: x");
  EXPECT_EQ(error_of("music ${NOPE}\n"), "line 1: unknown variable NOPE");
}

// The writer refuses values its field type cannot hold, so a pack never says what the
// production did not.
TEST(PackWriterChecks, ValuesThatDoNotFitTheirTypeAreRefused) {
  PackWriter w;
  // 256 and 0x10000 are the first values past 8 and 16 bits.
  EXPECT_THROW(w.field(3, 1, word(256)), std::invalid_argument);
  EXPECT_THROW(w.field(2, 1, word(0x10000)), std::invalid_argument);
  EXPECT_THROW(w.field(9, 1, words({1, 2})), std::invalid_argument);
  EXPECT_THROW(w.field(27, 1, none()), std::invalid_argument);
  // The length 3 keeps the zero byte in the string; the bare literal would stop after the a.
  EXPECT_THROW(w.field(13, 1, text(std::string("a\0b", 3))), std::invalid_argument);
  // A refused field must leave no partial bytes in its stream.
  EXPECT_EQ(w.stream(1).size(), 0u);
}
