// The walk of small triangles (32-bit edge functions per row) visits the same blocks, in the
// same order and with the same coverage, as the stepped walk every other triangle takes.
#include "platform/d3d9/triangle_walk.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace platform::d3d9;

namespace {

using Blocks = std::vector<std::tuple<int, int, uint32_t, uint32_t>>;

// The blocks of triangle v (1/256 pixel) in tile t, by the small walk when small is set
// and the stepped walk otherwise; nothing when the set-up rejects it.
Blocks walk(const int32_t v[3][2], const TileRect& t, bool small, bool* accepted = nullptr) {
  DrawState s;
  s.clip_x0 = 0;
  s.clip_y0 = 0;
  s.clip_x1 = 4096;
  s.clip_y1 = 4096;
  ScreenVertex sv[3] = {};
  for (int i = 0; i < 3; ++i) {
    sv[i].X = v[i][0];
    sv[i].Y = v[i][1];
    sv[i].iw = 1.0f;
  }
  const ScreenVertex* const p[3] = {&sv[0], &sv[1], &sv[2]};
  TriangleSetup ts;
  Blocks out;
  bool ok = setup_triangle(p, s, t, ts);
  if (accepted) *accepted = ok;
  if (!ok) return out;
  if (!small) ts.small = false;
  walk_blocks(ts, 1, sample_offsets(1), [&](int x, int y, const uint32_t* cover, uint32_t live) {
    out.emplace_back(x, y, cover[0], live);
  });
  return out;
}

// Clockwise on screen, as the front end hands triangles over.
void clockwise(int32_t v[3][2]) {
  int64_t area = (int64_t(v[1][0]) - v[0][0]) * (v[2][1] - v[0][1]) -
                 (int64_t(v[1][1]) - v[0][1]) * (v[2][0] - v[0][0]);
  if (area < 0) std::swap(v[1], v[2]);
}

void expect_same_walks(int32_t v[3][2], const TileRect& t) {
  bool accepted = false;
  Blocks small = walk(v, t, true, &accepted);
  Blocks stepped = walk(v, t, false);
  EXPECT_EQ(small, stepped) << "triangle (" << v[0][0] << ", " << v[0][1] << ") (" << v[1][0] << ", " << v[1][1]
                            << ") (" << v[2][0] << ", " << v[2][1] << ") in tile " << t.x0 << ", " << t.y0;
}

}  // namespace

TEST(TriangleWalk, SmallTrianglesCoverWhatTheSteppedWalkCovers) {
  // Edges through pixel centres (the top-left rule decides), horizontal and vertical edges,
  // the largest small triangles, slivers, and tiles cutting them at odd columns.
  int32_t cases[][3][2] = {
      {{256, 256}, {768, 256}, {256, 768}},                 // centres on the edges
      {{768, 256}, {768, 768}, {256, 768}},                 // the other half of that square
      {{0, 0}, {15 * 256 + 255, 0}, {0, 15 * 256 + 255}},   // just under 16 pixels each way
      {{128, 100}, {4000, 3000}, {130, 4090}},              // tall and wide within the limit
      {{300, 300}, {310, 4000}, {305, 4050}},               // a sliver with few centres
      {{1000, 1000}, {1001, 1000}, {1000, 1001}},           // smaller than a pixel
      {{64 * 256 - 700, 500}, {64 * 256 + 900, 800}, {64 * 256 - 100, 2900}},  // across a tile side
  };
  for (auto& v : cases) {
    clockwise(v);
    for (const TileRect& t : {TileRect{0, 0, 64, 64}, TileRect{64, 0, 128, 64}, TileRect{3, 5, 9, 11}})
      expect_same_walks(v, t);
  }
  // Random small triangles at random subpixel positions, in tiles whose sides fall inside them.
  uint32_t seed = 12345;
  auto next = [&](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % range);
  };
  for (int n = 0; n < 4000; ++n) {
    int32_t x = 4096 + next(8192), y = 4096 + next(8192), size = 1 + next(16 * 256);
    int32_t v[3][2] = {{x, y}, {x + next(size), y + next(size)}, {x + next(size), y + next(size)}};
    clockwise(v);
    int tx = x / 256 + next(5) - 2, ty = y / 256 + next(5) - 2;
    expect_same_walks(v, TileRect{tx, ty, tx + 1 + next(24), ty + 1 + next(24)});
  }
}

TEST(TriangleWalk, DegenerateAndCounterClockwiseTrianglesDrawNothing) {
  int32_t cases[][3][2] = {
      {{256, 256}, {1024, 1024}, {2048, 2048}},  // on one line
      {{256, 256}, {256, 256}, {900, 300}},      // two vertices in one place
      {{256, 256}, {256, 768}, {768, 256}},      // counter-clockwise
  };
  for (auto& v : cases) {
    bool accepted = true;
    EXPECT_TRUE(walk(v, TileRect{0, 0, 64, 64}, true, &accepted).empty());
    EXPECT_FALSE(accepted);
  }
}
