// What the bake does with input and failures that its loop would otherwise turn into
// crashes or out-of-bounds accesses: an instance without a material, an id past the list,
// a sky index reaching the size, an empty probe grid, more lit faces than the id buffers
// hold, buffers that cannot be made, a sky that cannot be locked.
#include <gtest/gtest.h>

#include <cmath>

#include "services/memory_handler.h"
#include "lightbake/light_baker.h"
#include "scene/geometry.h"
#include "tests/lightbake/bake_fixture.h"

using bake_test::BakeTest;
using bake_test::credited;
using bake_test::floor_face;

TEST(SkyTexel, IndexStaysInsideTheImage) {
  struct Case {
    Vector3 d;
    uint32_t width, height, index;
  } cases[] = {
      {{0, 1, 0}, 4, 4, 2 * 4 + 2},     {{-1, 0, -1}, 4, 4, 0},
      {{0.99999994f, 0, 0.99999994f}, 4, 4, 15},  // 0.99999997 * 4 truncates to 3
      {{1, 0, 1}, 4, 4, 15},            // (1 * 0.5 + 0.5) * 4 = 4: the last row and column
      {{1, 0, -1}, 8, 2, 7},            {{-1, 0, 1}, 8, 2, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sky_texel_index(c.d, c.width, c.height), c.index) << c.d.x << " " << c.d.z;
  }
}

// Ids in an image that the lists do not hold are skipped; the others are credited once.
TEST_F(BakeTest, IdsPastTheListAreIgnored) {
  LightBaker baker;
  baker.resolution = 4;
  baker.read_back.create(4, 4, D3DFMT_X8R8G8B8, TEXTURE_USAGE_READ_BACK);
  uint32_t* pixels = baker.read_back.lock(0);
  ASSERT_NE(pixels, nullptr);
  const uint32_t ids[16] = {0, 1, 2, 3, 0xFFFFFF, 0x7FFFFF, 2, 1, 0xFF000000u | 3, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(pixels, ids, sizeof(ids));
  baker.read_back.unlock();
  FaceLight faces[2] = {};
  FaceLight* list[2] = {&faces[0], &faces[1]};
  for (FaceLight& f : faces) {
    f.normal = Vector3(0, 1, 0);
    f.pending = 1;
  }
  baker.light = Vector4(0.25f, 0.25f, 0.25f, 0.25f);
  baker.accumulate(list, 2, Vector3(0, 1, 0));
  EXPECT_EQ(faces[0].colour.x, 0.25f);
  EXPECT_EQ(faces[1].colour.x, 0.25f);
  EXPECT_EQ(faces[0].pending, 0);
  baker.read_back.release();
}

// An enabled environment with a grid of no cells bakes its faces and fills nothing.
TEST_F(BakeTest, EmptyProbeGrid) {
  add_floor();
  grid_.allocate(0, 4, 4);
  bake(16);
  EXPECT_EQ(grid_.cells, nullptr);
  EXPECT_FLOAT_EQ(light(0, floor_face(7, 7)).x, credited(2));
  EXPECT_TRUE(boxes().empty());
}

// The 32 id buffers hold 524,287 faces: an instance that would pass that takes no part,
// like an unlit one, and the instances after it that still fit are baked.
TEST_F(BakeTest, MoreLitFacesThanTheIdBuffersHold) {
  auto half = [](Geometry& g) {
    std::vector<std::array<uint32_t, 3>> f(262144, {0, 0, 0});
    build_geometry(g, {{0, 0, 0}}, f);
  };
  Geometry& first = add(half, &lit_, bake_test::identity());
  // The same mesh again: together 524,288 faces, one more than fit.
  Geometry& second = instances_[instance_count_++];
  meshes_.back()->clone_into(&second);
  second.matrix = bake_test::identity();
  Geometry& floor = add_floor();
  LightBaker baker;
  baker.bake(instances_.data(), instance_count_, 16, 2.0f, 64, Vector3(0, 0, 0), nullptr, 1, 1, &grid_);
  EXPECT_EQ(baker.face_id_buffers_in_use, (262144u + 128u) / 16384 + 1);
  // Degenerate faces face nowhere and end at the contrast of no light; the left-out
  // instance's records were never touched.
  EXPECT_EQ(first.face_lights[0].colour.x, 0.0f);
  EXPECT_TRUE(std::isnan(first.face_lights[0].normal.x));  // taken: the normal of a point
  EXPECT_EQ(second.face_lights[0].normal.x, 0.0f);
  EXPECT_EQ(second.face_lights[0].normal.y, 0.0f);
  EXPECT_FLOAT_EQ(floor.face_lights[floor_face(7, 7)].colour.x, credited(2));
}

// A face id buffer that cannot be made shows its box; its faces are never drawn and end
// unlit, while the probes are still baked. A probe buffer that cannot be made leaves the
// probes unlit and the faces baked.
TEST_F(BakeTest, VertexBufferCreationFails) {
  add_floor();
  grid_.allocate(1, 1, 1);
  grid_.centre = Vector3(1.1f, 0.8f, -0.1f);
  grid_.half_size = Vector3(0.5f, 0.5f, 0.5f);

  platform::d3d9::testing::fail_vertex_buffers(g_device, 0, 1);
  bake(16);
  EXPECT_EQ(light(0, floor_face(7, 7)).x, 0.0f);
  EXPECT_EQ(grid_.cells[0].colours[2], 0x1F3F3F3Fu);
  std::vector<std::string> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "error creating vertex buffer: error creating vertex buffer");

  platform::testing::clear_message_box_log();
  platform::d3d9::testing::fail_vertex_buffers(g_device, 1, 1);
  bake(16);
  EXPECT_FLOAT_EQ(light(0, floor_face(7, 7)).x, credited(2));
  EXPECT_EQ(grid_.cells[0].colours[2], 0u);
  EXPECT_EQ(boxes().size(), 1u);
  mem_free(grid_.cells);
}

// A first submesh without a material (a faceless mesh has no submesh record at all) does
// not light the instance: it takes no light and hides nothing, and the rest is baked.
TEST_F(BakeTest, InstancesWithoutAMaterialAreNotLit) {
  Geometry& faceless = add(
      [](Geometry& g) {
        build_geometry(g, {}, {});
        g.submesh_count = 0;
      },
      nullptr, bake_test::identity());
  // Over floor cell (7, 7), which it would hide from both 60-degree views if lit.
  Geometry& slab = add([](Geometry& g) { bake_test::build_quad(g, 0.35f, 0.9f, 0.3f, 1.0f, 0.3f, false); }, nullptr,
                       bake_test::identity());
  Geometry& floor = add_floor();
  LightBaker baker;
  baker.bake(instances_.data(), instance_count_, 16, 2.0f, 64, Vector3(0, 0, 0), nullptr, 1, 1, &grid_);
  EXPECT_EQ(baker.lit_face_count, floor.face_count);
  EXPECT_EQ(faceless.face_count, 0u);
  for (uint32_t f = 0; f < 2; ++f) EXPECT_EQ(slab.face_lights[f].colour.x, 0.0f);
  EXPECT_FLOAT_EQ(floor.face_lights[floor_face(7, 7)].colour.x, credited(2));
  EXPECT_TRUE(boxes().empty());
}

// A sky whose level cannot be locked (here held locked already) shows the lock's box, and
// the bake goes on under a white sky.
TEST_F(BakeTest, SkyThatCannotBeLockedLeavesTheSkyWhite) {
  add_floor();
  Texture sky;
  sky.create(4, 4, D3DFMT_A8R8G8B8, 0);
  uint32_t* texels = sky.lock(0);
  ASSERT_NE(texels, nullptr);
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u;
  bake(16, 64, &sky);
  sky.unlock();
  sky.release();
  EXPECT_FLOAT_EQ(light(0, floor_face(7, 7)).x, credited(2));
  std::vector<std::string> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "lock failed: lock failed");
}
