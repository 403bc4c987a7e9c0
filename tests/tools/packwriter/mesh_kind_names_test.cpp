/*
 * Checks that mesh primitives and modifiers can be written by word or by number, with the same
 * result. The first two tests call the name lookups directly, one with kinds they accept and one
 * with kinds they refuse. The last goes through parse_production, where the same words stand in
 * mesh and modifier lines and a descriptor decides how many fields follow.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "modeling/mesh_op_table.h"
#include "modeling/mesh_param_types.h"
#include "tools/packwriter/mesh_kind_names.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

namespace {

TEST(MeshKindNames, EveryKindWithAnOperatorHasItsName) {
  const std::pair<const char*, uint32_t> primitives[] = {{"box", 1},   {"sphere", 2},      {"grid", 3},
                                                         {"cylinder", 4}, {"torus", 6}, {"tapered_box", 7},
                                                         {"tube", 8}, {"scene", 11}};
  for (const auto& [name, kind] : primitives) EXPECT_EQ(primitive_kind(name), kind) << name;
  const std::pair<const char*, uint32_t> modifiers[] = {
      {"smooth", 1}, {"subdivide", 2}, {"soft_transform", 5}, {"extrude_in_box", 7}, {"extrude_scattered", 9},
      {"lattice", 10}, {"smoothing_by_angle", 11}, {"clear_smoothing", 12}, {"bend", 13}, {"displace", 14},
      {"flip", 15}};
  for (const auto& [name, kind] : modifiers) {
    EXPECT_EQ(modifier_kind(name), kind) << name;
    EXPECT_NE(modifier_operator(kind), nullptr);
  }
  // Numbers serve too, for every kind that has an operator.
  for (uint32_t kind : {1u, 8u, 10u, 12u}) EXPECT_EQ(primitive_kind(std::to_string(kind)), kind);
  // 3 is missing from the named modifiers above, so the number is the only spelling tried for it.
  EXPECT_EQ(modifier_kind("3"), 3u);
}

TEST(MeshKindNames, KindsThePlayerWouldRefuseAreRefusedHere) {
  // Two refusals are told apart: 0 and 13 are known numbers with nothing to generate a mesh, while
  // 14, -1 and cube match no kind at all.
  const std::pair<std::string, std::string> cases[] = {
      {"0", "primitive kind 0 has no generator"}, {"13", "primitive kind 13 has no generator"},
      {"14", "unknown primitive kind 14"},        {"cube", "unknown primitive kind cube"},
      {"-1", "unknown primitive kind -1"},
  };
  for (const auto& [word, message] : cases) {
    try {
      primitive_kind(word);
      ADD_FAILURE() << word;
    } catch (const std::runtime_error& e) {
      // what() gives a C string and message is a std::string, so this compares the text, not two
      // pointers.
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_THROW(modifier_kind("16"), std::runtime_error);
  EXPECT_THROW(modifier_kind("17"), std::runtime_error);
  EXPECT_THROW(modifier_kind("twist"), std::runtime_error);
}

TEST(MeshKindNames, ProductionSourceNamesPrimitivesAndModifiers) {
  const ProductionDesc named = parse_production(
      "scene 0\n"
      "mesh 1 torus : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 | 8 | 16 | 0.25 | 1.0\n"
      "modifier subdivide\n"
      "modifier smooth : 2\n"
      "modifier bend : 0.0 0.0 0.0 | 0.0 1.0 0.0 | 0.5 | 2\n"
      "modifier flip\n",
      {});
  // The same mesh and modifiers by number: torus is 6, subdivide 2, smooth 1, bend 13 and flip 15.
  const ProductionDesc numbered = parse_production(
      "scene 0\n"
      "mesh 1 6 : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 | 8 | 16 | 0.25 | 1.0\n"
      "modifier 2\nmodifier 1 : 2\nmodifier 13 : 0.0 0.0 0.0 | 0.0 1.0 0.0 | 0.5 | 2\nmodifier 15\n",
      {});
  const MeshDesc& a = named.scenes.at(0).meshes.at(0);
  const MeshDesc& b = numbered.scenes.at(0).meshes.at(0);
  EXPECT_EQ(a.kind, 6u);
  ASSERT_EQ(a.params.size(), g_primitive_param_types[6].count);
  for (size_t i = 0; i < a.params.size(); ++i) EXPECT_EQ(a.params[i].words, b.params[i].words);
  ASSERT_EQ(a.modifiers.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.modifiers[i].kind, b.modifiers[i].kind);
    ASSERT_EQ(a.modifiers[i].params.size(), b.modifiers[i].params.size());
  }
  // The third modifier is bend, whose fourth field was written as 2; it is kept as the integer 2,
  // not as the bits of 2.0f.
  EXPECT_EQ(a.modifiers[2].params[3].words, std::vector<uint32_t>{2});
  // A modifier's parameters are counted by its descriptor.
  try {
    // The bend above filled four fields; here it gets one, on the third line of the source.
    parse_production("scene 0\nmesh 1 grid : 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 | 4\nmodifier bend : 0.5\n", {});
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "line 3: a modifier of this kind takes 4 fields, not 1");
  }
}

}  // namespace
