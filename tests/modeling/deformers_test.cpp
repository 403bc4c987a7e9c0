#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_fixtures.h"
#include "scene/texture_mapping.h"
#include "texgen/bitmap.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

bool same_position(const Vector3& a, const Vector3& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

std::vector<Vector3> positions(const Geometry& g) {
  std::vector<Vector3> out;
  for (uint32_t i = 0; i < g.vertex_count; ++i) out.push_back(g.vertices[i].position);
  return out;
}

// --- Soft transform --------------------------------------------------------------------

TEST(SoftTransform, FullyAtTheCentreLinearlyInsideNotAtOrPastTheRadius) {
  TestGeometry g;
  // Distances from the centre (0, 0, 0) with radius 2: 0, 1, 1.9998 (w = 1.00017e-4 in
  // single precision, just above the 0.0001 cut), 1.9999 (w = 5e-5), 2 and 3.
  build_geometry(g, {{0, 0, 0}, {1, 0, 0}, {0, 1.9998f, 0}, {0, 1.9999f, 0}, {0, 0, 2}, {3, 0, 0}}, {});
  Matrix4 m;
  // Scale first, then turn about Z by a quarter, then move: (1, 0, 0) becomes
  // (2, 0, 0), then (0, 2, 0), then (0, 2, 1).
  m.compose_euler({0, 0, kHalfPi}, {2, 1, 1}, {0, 0, 1});
  const std::vector<Vector3> before = positions(g);
  g.soft_transform({0, 0, 0}, 2.0f, m);
  expect_equal(g.position(0), 0, 0, 1);  // p * M exactly, w = 1
  Vector3 full;
  m.transform_point(&full, before[1]);
  expect_near(full, 0, 2, 1, 1e-6f);
  // w = 0.5: halfway between p and p * M.
  expect_near(g.position(1), 0.5f, 1.0f, 0.5f, 1e-6f);
  EXPECT_FALSE(same_position(g.position(2), before[2]));
  for (uint32_t i : {3u, 4u, 5u}) EXPECT_TRUE(same_position(g.position(i), before[i])) << i;

  for (float radius : {0.0f, -1.0f}) {
    g.soft_transform({0, 0, 0}, radius, m);
    EXPECT_TRUE(same_position(g.position(3), before[3]));
    expect_equal(g.position(0), 0, 0, 1);
  }
}

// --- Bend ---------------------------------------------------------------------------------

struct BendRow {
  uint32_t mode;
  uint32_t vertex;  // of the 2-segment grid: 3 i + j at (-1 + i, 0, -1 + j)
  Vector3 expected;
};

TEST(Bend, EveryModeOnTheTwoSegmentGrid) {
  const BendRow rows[] = {
      // Mode 0 wraps toward local +z about local x; x stays.
      {0, 1, {-1, -0.3729f, -0.0997f}},
      {0, 4, {0, -0.3729f, -0.0997f}},
      {0, 8, {1, -1.2732f, 0.2732f}},
      // Mode 2 bends toward local -x about local z.
      {2, 4, {0.3729f, 0, -0.0997f}},
      {2, 2, {1.2732f, 0, 1.2732f}},
      {2, 5, {1.2732f, 0, 0.2732f}},
      // Any other mode only lowers: the stretch onto A's level, the rest by |B - A|.
      {1, 4, {0, 0, -1}},
      {1, 7, {1, 0, -1}},
      {7, 8, {1, 0, -1}},
  };
  for (const BendRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " vertex " << r.vertex);
    TestGeometry g;
    g.make_grid(2);
    const std::vector<Vector3> before = positions(g);
    g.bend({0, 0, -1}, {0, 0, 1}, kHalfPi, r.mode);
    expect_near(g.position(r.vertex), r.expected.x, r.expected.y, r.expected.z, 1e-4f);
    // The row at A's level (h = 0) stays, bit for bit.
    for (uint32_t v : {0u, 3u, 6u}) EXPECT_TRUE(same_position(g.position(v), before[v]));
  }
}

TEST(Bend, AngleRulesAndFramesWithoutDirection) {
  // An angle of 0 becomes 0.00001: a finite, almost straight bend.
  TestGeometry g;
  g.make_grid(2);
  g.bend({0, 0, -1}, {0, 0, 1}, 0.0f, 0);
  for (uint32_t i = 0; i < g.vertex_count; ++i) EXPECT_TRUE(std::isfinite(g.position(i).y));
  expect_near(g.position(8), 1, 0, 1, 1e-4f);
  // An angle above pi turns the other way: 3 pi / 2 is -pi / 2.
  TestGeometry over, under;
  over.make_grid(2);
  under.make_grid(2);
  over.bend({0, 0, -1}, {0, 0, 1}, 4.712389f, 0);
  under.bend({0, 0, -1}, {0, 0, 1}, 4.712389f - 6.2831855f, 0);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_TRUE(same_position(over.position(i), under.position(i)));
  expect_near(over.position(8), 1, 1.2732f, 0.2732f, 1e-4f);

  // A vertical axis takes the other frame and still bends.
  TestGeometry column;
  column.make_box(2, 1, 1);
  column.bend({0, -1, 0}, {0, 1, 0}, kHalfPi, 0);
  for (uint32_t i = 0; i < column.vertex_count; ++i) EXPECT_TRUE(std::isfinite(column.position(i).x));
  EXPECT_NE(column.position(25).x * column.position(25).x + column.position(25).z * column.position(25).z, 0.0f);

  // A equal to B, or an axis along -Y, has no frame: nothing moves (and nothing becomes
  // not-a-number).
  for (Vector3 b : {Vector3(0, 0, -1), Vector3(0, -3, -1)}) {
    TestGeometry flat;
    flat.make_grid(2);
    const std::vector<Vector3> before = positions(flat);
    flat.bend({0, 0, -1}, b, kHalfPi, 0);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_TRUE(same_position(flat.position(i), before[i]));
  }
}

// --- Displacement ---------------------------------------------------------------------

// 4 x 4 texels holding 1 to 16, row 0 first.
struct Image4x4 {
  float texels[16 * 4];
  Bitmap bitmap;
  explicit Image4x4(uint32_t format = BITMAP_GREY) : bitmap{4, 4, format, texels} {
    const uint32_t channels = format == BITMAP_RGBA ? 4 : 1;
    for (uint32_t i = 0; i < 16; ++i) {
      for (uint32_t c = 0; c < channels; ++c) texels[i * channels + c] = c == 0 ? static_cast<float>(i + 1) : 99.0f;
    }
  }
};

// Isolated triangles, so each vertex normal is its face's normal.
void normal_triangles(Geometry& g) {
  build_geometry(g,
                 {// normal (0, 0, 1): u 0.5 -> 0.75 (column 3), v 0.5 (row 2): texel 11
                  {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                  // normal (0.6, 0.8, 0): u 0.8 -> 1.2 wraps to 0.2 (column 0), v 0.9 (row 3): texel 12
                  {0, 0, 0}, {0, 0, 1}, {0.8f, -0.6f, 0},
                  // normal (0, -1, 0): u 0.5 -> 0.75 (column 3), v 0 (row 0): texel 3
                  {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                  // normal (-0.8, -0.6, 0): u 0.9 -> 1.35 wraps to 0.35 (column 1), v 0.2 (row 0): texel 1
                  {0, 0, 0}, {0.6f, -0.8f, 0}, {0, 0, 1}},
                 {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}});
  g.build_adjacency();
}

TEST(Displacement, MovesAlongNormalsByTheImageAtTheMappedTexel) {
  for (uint32_t format : {BITMAP_GREY, BITMAP_RGBA}) {
    SCOPED_TRACE(format);
    Image4x4 image(format);  // a four-channel image is read by its first channel
    TestGeometry g;
    normal_triangles(g);
    const std::vector<Vector3> before = positions(g);
    g.displace_by_image(&image.bitmap, UV_FROM_NORMAL, 1.5f, 1.0f, 0.1f, {1, 1, 1});
    const struct {
      Vector3 normal;
      float texel;
    } faces[4] = {{{0, 0, 1}, 12}, {{0.6f, 0.8f, 0}, 13}, {{0, -1, 0}, 4}, {{-0.8f, -0.6f, 0}, 2}};
    for (uint32_t f = 0; f < 4; ++f) {
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t i = 3 * f + k;
        const float e = faces[f].texel * 0.1f;
        const Vector3& n = faces[f].normal;
        expect_near(g.position(i), before[i].x + e * n.x, before[i].y + e * n.y, before[i].z + e * n.z, 1e-5f);
        // The normals computed before the move stay in the vertices.
        expect_near(g.vertices[i].normal, n.x, n.y, n.z, 1e-6f);
      }
    }
  }
}

TEST(Displacement, NegativeRemaindersClampToTheFirstTexel) {
  // Box projection of the normal (-0.6, 0, 0.8): u = -0.6 / 1.8 * 0.5 < 0, whose fmod
  // stays negative and clamps to column 0 (wrapping would give column 3); v = 0 gives
  // row 0: texel 0.
  Image4x4 image;
  TestGeometry g;
  build_geometry(g, {{0, 0, 0}, {0.8f, 0, 0.6f}, {0, 1, 0}}, {{0, 1, 2}});
  g.build_adjacency();
  g.displace_by_image(&image.bitmap, UV_BOX_PROJECTION_NORMAL, 1.0f, 1.0f, 0.5f, {1, 1, 1});
  expect_near(g.position(0), -0.6f * 0.5f, 0, 0.8f * 0.5f, 1e-5f);
}

TEST(Displacement, CoordinatesNeverReachPastTheImage) {
  // Planar mapping on +X of the box (0, 0, 0)-(2, 1, 1): vertex 2 gets u = 2 d.z =
  // 0.909090877 and v = 2 d.y = 0.8 (row 3). u times 1.1 is 0.99999998591 in double,
  // which rounds to 1.0f: column 4 would be one past the image's last texel.
  Image4x4 image;
  TestGeometry g;
  build_geometry(g, {{0, 0, 0}, {2, 1, 1}, {1, 0.4f, 0x1.d1745cp-2f}}, {{0, 1, 2}});
  g.build_adjacency();
  g.displace_by_image(&image.bitmap, UV_PLANAR_BOX_AXIS, 1.1f, 1.0f, 1.0f, {1, 1, 1});
  const Vector3& n = g.vertices[2].normal;
  // Texel (3, 3): the last, 16.
  expect_near(g.position(2), 1 + 16 * n.x, 0.4f + 16 * n.y, 0x1.d1745cp-2f + 16 * n.z, 1e-4f);
}

TEST(Displacement, CoordinatesThatAreNotNumbersReadTheFirstTexel) {
  // Planar mapping of a flat grid picks +Z from the extent (2, 0, 2); its v is 0 / 0.
  Image4x4 image;
  TestGeometry g;
  g.make_grid(2);
  g.build_adjacency();
  g.displace_by_image(&image.bitmap, UV_PLANAR_BOX_AXIS, 1.0f, 1.0f, 0.25f, {1, 1, 1});
  for (uint32_t i = 0; i < g.vertex_count; ++i) EXPECT_EQ(g.position(i).y, 0.25f) << i;
}

TEST(Displacement, WithoutAnImageNothingMoves) {
  TestGeometry g;
  normal_triangles(g);
  const std::vector<Vector3> before = positions(g);
  Bitmap empty{4, 4, BITMAP_GREY, nullptr};
  Bitmap three{4, 4, 7, nullptr};
  const Bitmap* images[] = {nullptr, &empty, &three};
  for (const Bitmap* image : images) {
    g.displace_by_image(image, UV_FROM_NORMAL, 1.0f, 1.0f, 1.0f, {1, 1, 1});
    for (uint32_t i = 0; i < g.vertex_count; ++i) EXPECT_TRUE(same_position(g.position(i), before[i]));
  }
}

// --- Lattice --------------------------------------------------------------------------

const Vector3 kRest[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};

TEST(Lattice, RestCornersKeepTheMeshAndOutsideVerticesNeverMove) {
  TestGeometry g;
  g.make_box(3, 1, 1);
  const std::vector<Vector3> before = positions(g);
  g.lattice_deform({0, 0, 0}, {0.2f, 0.4f, 0}, {1.5f, 1.5f, 1.5f}, kRest);
  for (uint32_t i = 0; i < g.vertex_count; ++i) {
    expect_near(g.position(i), before[i].x, before[i].y, before[i].z, 1e-5f);
  }
  // A box around the top half only: the bottom ring stays bit for bit, whatever the corners.
  Vector3 wild[8];
  for (int i = 0; i < 8; ++i) wild[i] = Vector3(kRest[i].x * 3 - 1, kRest[i].y * 2 + 5, kRest[i].z - 4);
  TestGeometry h;
  h.make_box(2, 1, 1);
  const std::vector<Vector3> h_before = positions(h);
  h.lattice_deform({0, 1, 0}, {0, 0, 0}, {1.5f, 0.5f, 1.5f}, wild);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(same_position(h.position(i), h_before[i]));
  EXPECT_FALSE(same_position(h.position(25), h_before[25]));  // the top centre is inside
}

TEST(Lattice, OneMovedCornerPullsWhatLiesOnItsSide) {
  // The box (0, 0, 0)-(2, 2, 2): corner 6 of the unit cube is the point (2, 2, 2).
  TestGeometry g;
  build_geometry(g, {{2, 2, 2}, {1, 1, 1}, {0, 2, 2}, {2, 2, 0}, {2.5f, 1, 1}}, {});
  Vector3 corners[8];
  std::copy(std::begin(kRest), std::end(kRest), corners);
  corners[6] = Vector3(1.5f, 1, 1);
  g.lattice_deform({1, 1, 1}, {0, 0, 0}, {1, 1, 1}, corners);
  expect_near(g.position(0), 3, 2, 2, 1e-5f);          // on the box's corner: all the way
  expect_near(g.position(1), 1.125f, 1, 1, 1e-5f);     // the middle: an eighth of the way
  expect_near(g.position(2), 0, 2, 2, 1e-5f);          // l.x = 0: corner 6 has no weight
  expect_near(g.position(3), 2, 2, 0, 1e-5f);          // l.z = 0
  expect_equal(g.position(4), 2.5f, 1, 1);              // outside
}

TEST(Lattice, TheBoxTurnsAboutItsMinimumCorner) {
  // The box centred on the origin with half size 1, turned a quarter about Y, spans
  // x -1..1, z -3..-1 (its minimum corner (-1, -1, -1) stays put).
  TestGeometry g;
  build_geometry(g, {{0, 0, 0}, {0, 0, -2}}, {});
  Vector3 corners[8];
  std::copy(std::begin(kRest), std::end(kRest), corners);
  corners[6] = Vector3(3, 1, 1);
  g.lattice_deform({0, 0, 0}, {0, kHalfPi, 0}, {1, 1, 1}, corners);
  expect_equal(g.position(0), 0, 0, 0);
  EXPECT_GT(std::fabs(g.position(1).z + 2) + std::fabs(g.position(1).x), 0.1f);
}

TEST(Lattice, AFlatBoxMovesNothing) {
  TestGeometry g;
  g.make_grid(2);
  const std::vector<Vector3> before = positions(g);
  Vector3 corners[8];
  std::copy(std::begin(kRest), std::end(kRest), corners);
  corners[6] = Vector3(2, 2, 2);
  g.lattice_deform({0, 0, 0}, {0, 0, 0}, {1, 0, 1}, corners);
  for (uint32_t i = 0; i < g.vertex_count; ++i) EXPECT_TRUE(same_position(g.position(i), before[i]));
}

// --- Flip ------------------------------------------------------------------------------

TEST(Flip, ReversesEveryFaceAndTwiceRestoresIt) {
  TestGeometry g;
  g.make_box(2, 1, 1);
  g.build_adjacency();
  std::vector<std::array<uint32_t, 3>> order;
  std::vector<Vector3> normals;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    order.push_back(g.corners(f));
    Vector3 n;
    g.faces[f].normal(n);
    normals.push_back(n);
  }
  g.flip_faces();
  for (uint32_t f = 0; f < g.face_count; ++f) {
    EXPECT_EQ(g.corners(f), (std::array<uint32_t, 3>{order[f][2], order[f][1], order[f][0]}));
    Vector3 n;
    g.faces[f].normal(n);
    expect_near(n, -normals[f].x, -normals[f].y, -normals[f].z, 1e-6f);
    // The links are rebuilt for the new edges: the neighbour runs this face's edge backwards.
    for (int k = 0; k < 3; ++k) {
      const GeometryFace* nb = g.faces[f].neighbours[k];
      ASSERT_NE(nb, nullptr);
      const int back = nb->neighbour_index(&g.faces[f]);
      ASSERT_GE(back, 0);
      EXPECT_EQ(nb->corners[back], g.faces[f].corners[(k + 1) % 3]);
    }
  }
  EXPECT_TRUE(closed(g));
  g.flip_faces();
  for (uint32_t f = 0; f < g.face_count; ++f) EXPECT_EQ(g.corners(f), order[f]);
}

}  // namespace
