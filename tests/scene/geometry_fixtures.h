// Small geometries built by hand, so the scene tests need no generator.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "services/memory_handler.h"
#include "scene/geometry.h"

// The arena the topology build takes its scratch from (once per test process; a fixture
// may have made it already, and a second init would lose the first).
inline void ensure_arena() {
  static const bool ready = g_arena_base != nullptr || g_memory_handler.init();
  (void)ready;
}

// A geometry of the given vertex positions and faces (corner indices), all in group 0
// and submesh 0.
inline void build_geometry(Geometry& g, const std::vector<Vector3>& positions,
                           const std::vector<std::array<uint32_t, 3>>& faces) {
  g = Geometry{};
  g.init(static_cast<uint32_t>(positions.size()), static_cast<uint32_t>(faces.size()));
  for (size_t i = 0; i < positions.size(); ++i) g.vertices[i].position = positions[i];
  for (size_t f = 0; f < faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) g.faces[f].corners[k] = &g.vertices[faces[f][k]];
  }
}

// The unit cube of 8 shared vertices and 12 outward faces, two per side, sides in the
// order -Z, +Z, -X, +X, -Y, +Y.
inline void build_box(Geometry& g) {
  const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  build_geometry(g, p,
                 {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 4, 7}, {0, 7, 3},
                  {1, 2, 6}, {1, 6, 5}, {0, 1, 5}, {0, 5, 4}, {3, 7, 6}, {3, 6, 2}});
}
