#include <gtest/gtest.h>

#include "tools/packwriter/production_source.h"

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
  const float expected[][2] = {{0.0f, 16.0f}, {17.0f, 127.75f}, {2.0f, 2.0f + 2.0f / 3.0f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(p.main_timeline[i + 1].start, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(p.main_timeline[i + 1].end, expected[i][1]) << i;
  }
  const EffectDesc& e = p.main_timeline[2];
  ASSERT_EQ(e.params.size(), 4u);
  EXPECT_EQ(e.params[0].words, (std::vector<uint32_t>{float_bits(0.5f), float_bits(0.25f), float_bits(0.0f),
                                                       float_bits(1.0f)}));
  EXPECT_EQ(e.params[1].words, std::vector<uint32_t>{5});
  EXPECT_EQ(p.main_timeline[1].params[1].words, std::vector<uint32_t>{2});
}

TEST(ProductionSource, MalformedTimesAndNamesNameTheirLine) {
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

}  // namespace
