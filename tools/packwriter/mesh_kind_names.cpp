/*
 * Turns a word of the production source into a mesh kind number, by name or by decimal number, and
 * refuses kinds the operator tables cannot serve. Both public functions share one lookup and
 * differ in their name table, their limit and the operator check that follows.
 */
#include "tools/packwriter/mesh_kind_names.h"

#include <cstdlib>
#include <stdexcept>

#include "modeling/mesh_op_table.h"
#include "modeling/mesh_param_types.h"

namespace packwriter {
namespace {

struct KindName {
  const char* name;
  uint32_t kind;
};

constexpr KindName kPrimitives[] = {{"box", 1},      {"sphere", 2},      {"grid", 3}, {"cylinder", 4},
                                    {"torus", 6},    {"tapered_box", 7}, {"tube", 8}, {"scene", PRIMITIVE_SCENE_REFERENCE}};
constexpr KindName kModifiers[] = {
    {"smooth", 1},   {"subdivide", 2},           {"soft_transform", 5},   {"extrude_in_box", 7},
    {"extrude_scattered", 9}, {"lattice", 10}, {"smoothing_by_angle", 11}, {"clear_smoothing", 12},
    {"bend", 13},    {"displace", 14},           {"flip", 15},
};

template <size_t N>
uint32_t kind_of(const std::string& word, const KindName (&names)[N], uint32_t table_size, const char* what) {
  for (const KindName& k : names) {
    if (word == k.name) return k.kind;
  }
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 10);
  // strtoul accepts an empty word as 0, hence the separate test; "12x" stops at the x and is
  // refused, and "-1" wraps to a huge value that fails the range test.
  if (word.empty() || *end || v >= table_size) throw std::runtime_error(std::string("unknown ") + what + " " + word);
  return static_cast<uint32_t>(v);
}

}  // namespace

uint32_t primitive_kind(const std::string& word) {
  const uint32_t kind = kind_of(word, kPrimitives, PRIMITIVE_KIND_COUNT, "primitive kind");
  // The scene reference builds nothing, so it alone may lack a generator. The lookup has already
  // bounded the kind.
  if (kind != PRIMITIVE_SCENE_REFERENCE && !primitive_operator(kind)) {
    throw std::runtime_error("primitive kind " + word + " has no generator");
  }
  return kind;
}

uint32_t modifier_kind(const std::string& word) {
  const uint32_t kind = kind_of(word, kModifiers, MODIFIER_KIND_COUNT, "modifier kind");
  if (!modifier_operator(kind)) throw std::runtime_error("modifier kind " + word + " has no operator");
  return kind;
}

}  // namespace packwriter
