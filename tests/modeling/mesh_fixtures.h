// Helpers of the mesh operator tests: the arena, geometries that free what they hold,
// indices of corners and a check that a mesh is closed.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "services/memory_handler.h"
#include "scene/geometry.h"
#include "tests/scene/geometry_fixtures.h"

// A geometry whose arrays are freed with it.
struct TestGeometry : Geometry {
  TestGeometry() : Geometry{} { ensure_arena(); }
  ~TestGeometry() {
    mem_free(vertices);
    mem_free(faces);
    mem_free(adjacency);
  }
  TestGeometry(const TestGeometry&) = delete;
  TestGeometry& operator=(const TestGeometry&) = delete;

  uint32_t index(const GeometryVertex* v) const { return static_cast<uint32_t>(v - vertices); }
  std::array<uint32_t, 3> corners(uint32_t f) const {
    return {index(faces[f].corners[0]), index(faces[f].corners[1]), index(faces[f].corners[2])};
  }
  const Vector3& position(uint32_t i) const { return vertices[i].position; }
};

inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline void expect_near(const Vector3& v, float x, float y, float z, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

inline void expect_equal(const Vector3& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

// The number of directed edges (by vertex identity) that no other face runs the other
// way, and whether any directed edge is used twice.
struct EdgeCheck {
  uint32_t open = 0;
  uint32_t repeated = 0;
};

inline EdgeCheck check_edges(const Geometry& g) {
  std::map<std::pair<const GeometryVertex*, const GeometryVertex*>, int> directed;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    for (int k = 0; k < 3; ++k) ++directed[{g.faces[f].corners[k], g.faces[f].corners[(k + 1) % 3]}];
  }
  EdgeCheck c;
  for (const auto& [edge, n] : directed) {
    if (n > 1) ++c.repeated;
    if (!directed.count({edge.second, edge.first})) ++c.open;
  }
  return c;
}

inline bool closed(const Geometry& g) {
  const EdgeCheck c = check_edges(g);
  return c.open == 0 && c.repeated == 0;
}
