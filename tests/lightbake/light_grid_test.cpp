#include "lightbake/light_grid.h"

#include <gtest/gtest.h>

#include "services/memory_handler.h"
#include "math/colour.h"

namespace {

// A grid over the box min (0, 0, 0), one unit per cell on every axis.
struct Grid {
  LightGrid grid{};
  Grid(uint32_t nx, uint32_t ny, uint32_t nz) {
    grid.allocate(nx, ny, nz);
    grid.centre = Vector3(0.5f * float(nx), 0.5f * float(ny), 0.5f * float(nz));
    grid.half_size = grid.centre;
  }
  ~Grid() { mem_free(grid.cells); }
  // Every slot s of cell (i, j, k) takes colour + s (distinct per slot).
  void set(uint32_t i, uint32_t j, uint32_t k, uint32_t colour) {
    for (uint32_t s = 0; s < 6; ++s) grid.cell(i, j, k).colours[s] = colour + s;
  }
  uint32_t sample(const Vector3& p, uint32_t slot) const {
    Vector4 out[6];
    for (Vector4& v : out) v = Vector4(-1, -1, -1, -1);
    grid.sample(p, out);
    return float4_to_colour(out[slot]);
  }
};

}  // namespace

TEST(LightGrid, AllocateGivesZeroedCellsOrNone) {
  Grid g(2, 3, 4);
  ASSERT_NE(g.grid.cells, nullptr);
  EXPECT_EQ(g.grid.nx, 2u);
  EXPECT_EQ(g.grid.ny, 3u);
  EXPECT_EQ(g.grid.nz, 4u);
  const uint32_t* words = g.grid.cells[0].colours;
  for (uint32_t i = 0; i < 2 * 3 * 4 * 6; ++i) ASSERT_EQ(words[i], 0u) << i;
  // Cell (i, j, k) is (k * ny + j) * nx + i.
  EXPECT_EQ(&g.grid.cell(1, 2, 3), &g.grid.cells[(3 * 3 + 2) * 2 + 1]);

  LightGrid empty{};
  empty.allocate(4, 0, 4);
  EXPECT_EQ(empty.cells, nullptr);
  EXPECT_EQ(empty.nx, 4u);
  EXPECT_EQ(empty.ny, 0u);
  // A product that wraps to a small number in 32 bits is still far too large.
  LightGrid huge{};
  huge.allocate(65536, 65536, 1);
  EXPECT_EQ(huge.cells, nullptr);
}

TEST(LightGrid, ClampCell) {
  LightGrid g{};
  g.nx = 3;
  g.ny = 1;
  g.nz = 5;
  struct Case {
    int32_t in[3], out[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},     {{-1, -7, -2147483647 - 1}, {0, 0, 0}}, {{2, 0, 4}, {2, 0, 4}},
      {{3, 1, 5}, {2, 0, 4}},     {{2147483647, 9, 6}, {2, 0, 4}},        {{-1, 1, 3}, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    int32_t i = c.in[0], j = c.in[1], k = c.in[2];
    g.clamp_cell(i, j, k);
    EXPECT_EQ(i, c.out[0]);
    EXPECT_EQ(j, c.out[1]);
    EXPECT_EQ(k, c.out[2]);
  }
}

TEST(LightGrid, LerpColourPacksByTruncation) {
  struct Case {
    uint32_t a, b;
    float t;
    uint32_t expected;
  } cases[] = {
      {0x00000000, 0x00000001, 0.5f, 0x00000000},   // 0.5 of one step truncates to 0
      {0x00000000, 0xFFFFFFFF, 0.5f, 0x7F7F7F7F},   // 127.5
      {0x10203040, 0x10203040, 0.3f, 0x10203040},   // equal ends give the value back
      {0x80FF4000, 0x00000000, 0.0f, 0x80FF4000},
      {0x00000000, 0x80808080, 2.0f, 0xFFFFFFFF},   // extrapolation clamps at 255
      {0x00000000, 0x80808080, -1.0f, 0x00000000},  // and at 0
      {0x00400000, 0x00800000, -1.0f, 0x00000000},  // 2 * 64 - 128
  };
  for (const Case& c : cases) EXPECT_EQ(lerp_colour(c.a, c.b, c.t), c.expected) << std::hex << c.a << " " << c.b;
}

TEST(LightGrid, SampleOnProbePointsReturnsTheCell) {
  Grid g(2, 2, 2);
  g.set(0, 0, 0, 0x01020300);
  g.set(1, 0, 0, 0x11121310);
  g.set(0, 1, 0, 0x21222320);
  g.set(1, 1, 1, 0xF1F2F3F0);
  g.set(1, 0, 1, 0x81828380);
  for (uint32_t s = 0; s < 6; ++s) {
    EXPECT_EQ(g.sample({0, 0, 0}, s), 0x01020300 + s);
    EXPECT_EQ(g.sample({1, 0, 0}, s), 0x11121310 + s);
    EXPECT_EQ(g.sample({1, 0, 1}, s), 0x81828380 + s);
    EXPECT_EQ(g.sample({1, 1, 1}, s), 0xF1F2F3F0 + s);
  }
}

TEST(LightGrid, SampleInsideInterpolatesAlongXThenZThenY) {
  // One lit cell: along x 255 -> 127, along z 127 -> 63 (63.49998), along y 63 -> 31.
  Grid g(2, 2, 2);
  g.grid.cell(1, 1, 1).colours[2] = 0xFFFFFFFF;
  EXPECT_EQ(g.sample({0.5f, 0.5f, 0.5f}, 2), 0x1F1F1F1Fu);
  EXPECT_EQ(g.sample({0.5f, 0.5f, 0.5f}, 0), 0u);
  // A quarter of the way along x only, on the y and z probe planes: 255 * 0.25 = 63.75.
  EXPECT_EQ(g.sample({1.25f, 1.0f, 1.0f}, 2), 0xFFFFFFFFu);  // past the last x probe: clamped to cell 1
  EXPECT_EQ(g.sample({0.25f, 1.0f, 1.0f}, 2), 0x3F3F3F3Fu);

  // The order decides the rounding: blue 0, 0, 1, 3 at (j, k) = (0, 0), (0, 1), (1, 0),
  // (1, 1) gives z then y: lerp(0, lerp(1, 3)) = lerp(0, 2) = 1, where y then z would
  // give lerp(lerp(0, 1), lerp(0, 3)) = lerp(0, 1) = 0.
  Grid o(1, 2, 2);
  o.grid.cell(0, 1, 0).colours[0] = 1;
  o.grid.cell(0, 1, 1).colours[0] = 3;
  EXPECT_EQ(o.sample({0.25f, 0.5f, 0.5f}, 0), 1u);
}

TEST(LightGrid, SampleOutsideTheBox) {
  Grid g(2, 1, 1);
  g.set(0, 0, 0, 0x00208000);
  g.set(1, 0, 0, 0x00604000);
  // On or beyond the maximum side both corners are the last cell.
  EXPECT_EQ(g.sample({2.0f, 0.5f, 0.5f}, 0), 0x00604000u);
  EXPECT_EQ(g.sample({7.0f, 3.0f, -4.0f}, 1), 0x00604001u);
  // A single-cell axis (y, z) uses that cell on both corners, also below the box.
  EXPECT_EQ(g.sample({1.0f, -3.0f, 9.0f}, 0), 0x00604000u);
  // Below the minimum: t = -0.5 with cells 0 and 1, half a cell and one and a half
  // cells below alike: red 32 * 1.5 - 96 * 0.5 = 0, green 128 * 1.5 - 64 * 0.5 = 160;
  // the blue of slot 5 has equal ends and stays 5.
  EXPECT_EQ(g.sample({-0.5f, 0.5f, 0.5f}, 0), 0x0000A000u);
  EXPECT_EQ(g.sample({-1.5f, 0.5f, 0.5f}, 0), 0x0000A000u);
  EXPECT_EQ(g.sample({-0.5f, 0.5f, 0.5f}, 5), 0x0000A005u);
}

TEST(LightGrid, SampleWithoutCellsWritesNothing) {
  LightGrid g{};
  Vector4 out[6];
  for (Vector4& v : out) v = Vector4(7, 7, 7, 7);
  g.sample({0, 0, 0}, out);
  for (const Vector4& v : out) EXPECT_EQ(v.x, 7.0f);
}
