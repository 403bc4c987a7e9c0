/*
 * Checks how production source text becomes a ProductionDesc, and how faulty text or records are
 * reported. The parsing tests cover times in bars, variables set by let, and names that resolve to
 * reference numbers across included files; SourceFolder gives the include tests real files to
 * read. The last test passes a parsed description on to write_production, which is where field
 * counts of effects are refused. Most failures are compared as whole messages, so rewording one in
 * the parser or the writer means changing it here too.
 */
#include <gtest/gtest.h>

#include "tools/packwriter/production_source.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace packwriter;

namespace {

// Times in bars follow the tempo (bar n's beat b); named values stand for what they name
// wherever ${NAME} appears, later lets replacing earlier ones.
TEST(ProductionSource, BarTimesAndNamedValues) {
  const ProductionDesc p = parse_production(R"(
effect 6 1.5 3.0 : 0.0 0.0 0.0 1.0 | 2 | 0 | 1.0
tempo 120 4
let colour 0.5 0.25 0.0 1.0
let flags 2
effect 6 bar1 bar9 : ${colour} | ${flags} | 0 | 1.0
let flags 5
effect 6 bar9.3 bar64.4.5 : ${colour} | ${flags} | 0 | 1.0
tempo 90 3
effect 6 bar2 bar2.2 : ${colour} | ${flags} | 0 | 1.0
)",
                                            {});
  ASSERT_EQ(p.main_timeline.size(), 4u);
  EXPECT_EQ(p.main_timeline[0].start, 1.5f);
  // At 120 beats a minute in bars of 4, a beat is 0.5 s and a bar 2 s: bar9 is 8 * 2 = 16, bar9.3
  // adds two beats for 17, and bar64.4.5 is 63 * 2 + 3.5 * 0.5 = 127.75. At 90 in bars of 3, a
  // beat is 2/3 s and a bar again 2 s, counted from zero and not from the tempo change.
  const float expected[][2] = {{0.0f, 16.0f}, {17.0f, 127.75f}, {2.0f, 2.0f + 2.0f / 3.0f}};
  for (size_t i = 0; i < 3; ++i) {
    // The effect at index 0 has its times in plain seconds, so the expected rows start at index 1.
    EXPECT_FLOAT_EQ(p.main_timeline[i + 1].start, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(p.main_timeline[i + 1].end, expected[i][1]) << i;
  }
  const EffectDesc& e = p.main_timeline[2];
  ASSERT_EQ(e.params.size(), 4u);
  EXPECT_EQ(e.params[0].words, (std::vector<uint32_t>{float_bits(0.5f), float_bits(0.25f), float_bits(0.0f),
                                                       float_bits(1.0f)}));
  EXPECT_EQ(e.params[1].words, std::vector<uint32_t>{5});
  // This effect was read before flags became 5 and keeps 2: a later let does not reach back to
  // lines already parsed.
  EXPECT_EQ(p.main_timeline[1].params[1].words, std::vector<uint32_t>{2});
}

TEST(ProductionSource, MalformedTimesAndNamesNameTheirLine) {
  // Bars and beats both start at 1, so bar0 and the beat in bar2.0 are refused. Each message gives
  // the line of the effect, which is 2 once a tempo line comes before it.
  const std::pair<const char*, const char*> cases[] = {
      {"effect 6 bar1 2.0\n", "line 1: a time in bars before any tempo: bar1"},
      {"tempo 120 4\neffect 6 bar0 2.0\n", "line 2: bars and beats count from 1: bar0"},
      {"tempo 120 4\neffect 6 bar2.0 2.0\n", "line 2: bars and beats count from 1: bar2.0"},
      {"tempo 120 4\neffect 6 barx 2.0\n", "line 2: not an integer: x"},
      {"effect 6 0.0 ${end}\n", "line 1: unknown variable end"},
  };
  for (const auto& [source, message] : cases) {
    try {
      parse_production(source, {});
      ADD_FAILURE() << "accepted: " << source;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// A folder of source files for a test, removed at its end.
class SourceFolder {
 public:
  // The process id keeps test processes running at the same time out of each other's folder.
  // Creating rooms creates the root above it as well.
  SourceFolder() : root_(std::filesystem::temp_directory_path() / ("qv_source_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_ / "rooms");
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early.
  ~SourceFolder() { std::filesystem::remove_all(root_); }
  std::string write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the caller gets the path.
    std::ofstream(root_ / name) << text;
    return (root_ / name).string();
  }

 private:
  std::filesystem::path root_;
};

// Returns the whole file as one string; a file that can't be opened gives an empty one, with no
// error.
std::string read(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first word of a value; at() throws if the value has none.
uint32_t word_of(const Value& v) { return v.words.at(0); }

// A name stands for the number a reference to its record takes, whichever file defines
// it and whether the reference comes before or after: texture-table entries run through
// render targets, generated and stored textures; objects through every scene; effects
// through every list, then the main timeline; environments and generators from 0.
TEST(ProductionSource, NamesGiveTheirRecordsReferenceNumbersAcrossIncludedFiles) {
  SourceFolder folder;
  // Read last of the three files, yet it relies on names from the others: sky and cleared were
  // defined earlier in first.txt, while second_root is only defined after the include returns
  // there.
  folder.write("rooms/second.txt", R"(
stored_texture 1 1 4 : 1 2 3 4
name pixel
environment : 0 | 8 | 8 | 1.0 | 0.0 0.0 0.0 | 1.0 | 1.0 | 1 | 1 | 1 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | ${sky}
name second_environment
scene ${second_environment}
object : 0 | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
object : ${second_root} | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
name second_child
list
effect 6 0.0 1.0 : 0.0 0.0 0.0 1.0 | 2 | 0 | 1.0
effect 6 0.0 1.0 parent ${cleared} : 0.0 0.0 0.0 1.0 | 2 | 0 | 1.0
name second_list_effect
)");
  // The same generated texture gets two names here: sky is its entry in the texture table, and
  // sky_generator, with the extra word, its number among the generators.
  folder.write("rooms/first.txt", R"(
texgen 8 8 0
layer rgba
op solid replace 0xFFFFFFFF
name sky
name sky_generator generator
render_target 64 64 21 80
name target
environment : 0 | 8 | 8 | 1.0 | 0.0 0.0 0.0 | 1.0 | 1.0 | 1 | 1 | 1 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0
scene 0
object : 0 | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
object : 0 | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
name first_other
list
name first_list
effect 6 0.0 1.0 : 0.0 0.0 0.0 1.0 | 2 | 0 | 1.0
name cleared
include second.txt
scene ${second_environment}
object : 0 | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
name second_root
)");
  // The include stands on the last line, so almost every name used above it is still undefined
  // when its line is read.
  const std::string main = folder.write("main.txt", R"(
vertex_shader
  vs_1_1
  dcl_position v0
  m4x4 oPos, v0, c0
end
name shader
material vs ${shader}
end
name plain
surface ${sky} ${target} ${pixel} ${plain} 0
name sky_surface
main
effect 6 0.0 1.0 : ${first_list} ${second_list_effect} ${first_other} ${second_child} | ${sky_generator} | 0 | ${sky_surface}
name in_main
effect 6 0.0 1.0 parent ${in_main} : 0.0 0.0 0.0 1.0 | 2 | 0 | 1.0
include rooms/first.txt
)");
  // The third argument is the path the text came from. Includes are looked up from the folder of
  // the file they stand in, so rooms/first.txt is found beside main.txt and second.txt inside
  // rooms.
  const ProductionDesc p = parse_production(read(main), {}, main);
  ASSERT_EQ(p.surfaces.size(), 1u);
  // one render target, then the generator, then the stored texture; the material 1-based
  const std::vector<uint32_t> surface = {word_of(p.surfaces[0][0]), word_of(p.surfaces[0][1]),
                                         word_of(p.surfaces[0][2]), word_of(p.surfaces[0][3])};
  EXPECT_EQ(surface, (std::vector<uint32_t>{2, 1, 3, 1}));
  ASSERT_EQ(p.materials.size(), 1u);
  EXPECT_EQ(p.environments.size(), 2u);
  EXPECT_EQ(word_of(p.environments[1][12]), 2u) << "the sky's table entry";
  ASSERT_EQ(p.scenes.size(), 3u);
  EXPECT_EQ(p.scenes[1].environment, 1u);
  EXPECT_EQ(p.scenes[2].environment, 1u);
  // objects: first scene 1-2, second scene 3-4, third scene 5
  EXPECT_EQ(word_of(p.scenes[1].objects[1][0]), 5u) << "a parent named after its use";
  ASSERT_EQ(p.main_timeline.size(), 2u);
  const EffectDesc& e = p.main_timeline[0];
  // In order: first_list is list 1; second_list_effect is effect 3, after one effect in the first
  // list and one before it in its own; first_other is object 2; second_child is object 4, the
  // second object of the second scene.
  EXPECT_EQ(e.params[0].words, (std::vector<uint32_t>{1, 3, 2, 4}));
  EXPECT_EQ(word_of(e.params[1]), 0u) << "the generator counts from 0";
  EXPECT_EQ(word_of(e.params[3]), 1u);
  // the lists' three effects come first; the main timeline's first effect is the fourth
  EXPECT_EQ(p.main_timeline[1].parent, 4u);
  ASSERT_EQ(p.effect_lists.size(), 2u);
  // The parent is cleared, the only effect of the first list and so number 1: effect numbers run
  // on from one list to the next.
  EXPECT_EQ(p.effect_lists[1][1].parent, 1u);
}

TEST(ProductionSource, IncludeAndNameFaultsNameTheirFileAndLine) {
  SourceFolder folder;
  folder.write("loop.txt", "include loop.txt\n");
  folder.write("bad.txt", "\nname early\n");
  // A let of the same name after the name line does not free it: the case that includes this file
  // still finds rt named twice, and finds it across files.
  folder.write("twice.txt", "render_target 8 8 21 80\nname rt\nlet rt 3\n");
  // The file stays empty because the cases pass their text directly; only its path is used, for
  // messages and to find includes.
  const std::string main = folder.write("main.txt", "");
  // Keeps the trailing slash, so that a file name can be appended directly.
  const std::string dir = main.substr(0, main.rfind('/') + 1);
  const std::pair<std::string, std::string> cases[] = {
      {"include loop.txt\n", dir + "loop.txt line 1: " + dir + "loop.txt includes itself"},
      {"\ninclude missing.txt\n", main + " line 2: cannot read " + dir + "missing.txt"},
      {"include a b\n", main + " line 1: include takes one file"},
      {"include bad.txt\n", dir + "bad.txt line 2: a name before any record"},
      {"render_target 8 8 21 80\nname rt\nrender_target 8 8 21 80\nname rt\n", main + " line 4: rt is named twice"},
      {"include twice.txt\nname rt2\nmaterial\nend\nname rt\n", main + " line 5: rt is named twice"},
      {"render_target 8 8 21 80\nname rt generator\n", main + " line 2: only a generated texture has a generator number"},
      {"surface ${nowhere} 0 0 0 0\n", main + " line 1: unknown variable nowhere"},
  };
  for (const auto& [source, message] : cases) {
    try {
      parse_production(source, {}, main);
      ADD_FAILURE() << "accepted: " << source;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message) << source;
    }
  }
}

}  // namespace

namespace {

// The writer checks each record's fields against its descriptor; a refused record is named
// by its kind and number so that the source line can be found.
TEST(PackWriting, RefusedRecordsAreNamedByKindAndNumber) {
  // Fields are parted by bars, so 0.0 0.0 0.0 1.0 is one of the four. List and effect numbers in
  // the messages count from 1.
  const std::pair<const char*, const char*> cases[] = {
      {"effect 6 0.0 1.0 : 0.0 0.0 0.0 1.0 | 2 | 0 | 1.0\neffect 6 0.0 1.0 : 1\n",
       "main timeline effect 2: a record of 4 fields got 1 values"},
      {"list\neffect 6 0.0 1.0 : 1 | 2\n", "list 1 effect 1: a record of 4 fields got 2 values"},
  };
  for (const auto& [source, message] : cases) {
    // Parsing stays outside the try because it must accept these records; the refusal has to come
    // from write_production, as std::invalid_argument.
    const ProductionDesc p = parse_production(source, {});
    try {
      write_production(p);
      ADD_FAILURE() << "written: " << source;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
