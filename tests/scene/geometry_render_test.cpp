#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "geometry_fixtures.h"
#include "lightbake/light_grid.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/texture.h"
#include "tests/render/render_test_support.h"

namespace {

TEST(ClipOutcode, OneBitPerPlaneAndNoneForNaN) {
  EXPECT_EQ(clip_outcode(Vector4(0, 0, 0, 1)), 0u);
  EXPECT_EQ(clip_outcode(Vector4(-2, 0, 0, 1)), 0x01u);
  EXPECT_EQ(clip_outcode(Vector4(2, 0, 0, 1)), 0x02u);
  EXPECT_EQ(clip_outcode(Vector4(0, -2, 0, 1)), 0x04u);
  EXPECT_EQ(clip_outcode(Vector4(0, 2, 0, 1)), 0x08u);
  EXPECT_EQ(clip_outcode(Vector4(0, 0, -2, 1)), 0x10u);
  EXPECT_EQ(clip_outcode(Vector4(0, 0, 2, 1)), 0x20u);
  EXPECT_EQ(clip_outcode(Vector4(1, -1, 1, 1)), 0u) << "the planes themselves are inside";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(clip_outcode(Vector4(nan, nan, nan, nan)), 0u);
}

class GeometryRenderTest : public render_test::DeviceTest {
 protected:
  GeometryRenderTest() : DeviceTest(16) {}
  void SetUp() override {
    DeviceTest::SetUp();
    ensure_arena();
    ctx_.reset();
    material_ = std::make_unique<Material>();
  }
  // A unit box of two submeshes (faces 0 to 5 and 6 to 11) at the given place.
  void build(Geometry& g) {
    build_box(g);
    for (uint32_t f = 6; f < 12; ++f) g.faces[f].submesh = 1;
    g.submesh_count = 3;  // the third has no faces
    for (Submesh& s : g.submeshes) s.material = material_.get();
    g.build_buffers();
  }
  RenderContext ctx_;
  std::unique_ptr<Material> material_;
};

// With identity view and projection the clip volume is the cube -1..1 (w = 1): a box
// just beyond each of the six planes is culled, one that crosses a plane is drawn.
TEST_F(GeometryRenderTest, BoxesJustOutsideEachPlaneAreCulled) {
  Geometry g;
  build(g);
  struct Case {
    Vector3 offset;
    bool visible;
  };
  const float e = 1.001f;  // the unit box placed from just beyond a plane outwards
  const Case cases[] = {
      {{-e - 1, 0, 0}, false}, {{e, 0, 0}, false}, {{0, -e - 1, 0}, false}, {{0, e, 0}, false},
      {{0, 0, -e - 1}, false}, {{0, 0, e}, false}, {{-1.5f, 0, 0}, true},  {{0.5f, 0, 0}, true},
      {{0, -1.5f, 0}, true},   {{0, 0.5f, 0}, true}, {{0, 0, -1.5f}, true}, {{0, 0, 0.5f}, true},
      // Beyond two planes but not all corners beyond one: drawn.
      {{0.5f, 0.5f, 0.5f}, true},
  };
  for (const Case& c : cases) {
    Matrix4 world;
    world.set_identity();
    world.m[3][0] = c.offset.x;
    world.m[3][1] = c.offset.y;
    world.m[3][2] = c.offset.z;
    EXPECT_EQ(g.is_visible(&ctx_, world), c.visible) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    // A culled draw leaves the context as it was.
    ctx_.world.set_identity();
    ctx_.world.m[0][1] = 7;
    g.render(&ctx_, world, true);
    EXPECT_EQ(ctx_.world.m[3][0] == c.offset.x && ctx_.world.m[0][1] == 0, c.visible);
  }
}

// The view and projection of a camera take part: a box behind the camera, or beyond the
// far plane, is culled.
TEST_F(GeometryRenderTest, CullingUsesTheContextsViewAndProjection) {
  Geometry g;
  build(g);
  ctx_.view.set_view(Vector3(0, 0, -10), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0));
  ctx_.projection.set_perspective(1.0f, 1.33f, 0.2f, 500.0f, 1.0f);
  Matrix4 world;
  world.set_identity();
  EXPECT_TRUE(g.is_visible(&ctx_, world));
  world.m[3][2] = -20;  // behind the eye
  EXPECT_FALSE(g.is_visible(&ctx_, world));
  world.m[3][2] = 495;  // beyond the far plane
  EXPECT_FALSE(g.is_visible(&ctx_, world));
  world.m[3][2] = 489.5f;  // across it
  EXPECT_TRUE(g.is_visible(&ctx_, world));
  // Without culling the box is drawn wherever it is.
  world.m[3][2] = -20;
  g.render(&ctx_, world, false);
  EXPECT_EQ(ctx_.world.m[3][2], -20.0f);
}

// A draw writes the submesh's textures into sources 1, 2, 9, 5 and 11 (6 stays empty),
// its texture-coordinate vector, a white object colour and depth testing on.
TEST_F(GeometryRenderTest, DrawWritesTheContextForEverySubmesh) {
  Geometry g;
  build(g);
  Texture t[10];
  for (uint32_t i = 0; i < 5; ++i) {
    g.submeshes[0].textures[i] = &t[i];
    g.submeshes[1].textures[i] = &t[5 + i];
  }
  g.submeshes[1].uv_scale[0] = 2;
  g.submeshes[1].uv_scale[1] = 3;
  g.submeshes[1].uv_offset[0] = 0.25f;
  g.submeshes[1].uv_offset[1] = 0.5f;
  ctx_.object_colour = Vector4(0, 0, 0, 0);
  ctx_.mesh_texture_word(6) = &t[0];
  g_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Matrix4 world;
  world.set_identity();
  g.render(&ctx_, world, true);
  // The last submesh with faces wins.
  EXPECT_EQ(ctx_.source_texture(1), &t[5]);
  EXPECT_EQ(ctx_.source_texture(2), &t[6]);
  EXPECT_EQ(ctx_.source_texture(9), &t[7]);
  EXPECT_EQ(ctx_.source_texture(5), &t[8]);
  EXPECT_EQ(ctx_.source_texture(11), &t[9]);
  EXPECT_EQ(ctx_.source_texture(6), nullptr);
  EXPECT_EQ(ctx_.texture_coordinates.x, 2.0f);
  EXPECT_EQ(ctx_.texture_coordinates.y, 3.0f);
  EXPECT_EQ(ctx_.texture_coordinates.z, 0.25f);
  EXPECT_EQ(ctx_.texture_coordinates.w, 0.5f);
  EXPECT_EQ(ctx_.object_colour.x, 1.0f);
  EXPECT_EQ(ctx_.object_colour.w, 1.0f);
  DWORD z = 0;
  g_device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));
}

// A light grid in the context (nothing in the player puts one there) is sampled at the
// geometry's centroid moved by the draw's world matrix into the ambient colours.
TEST_F(GeometryRenderTest, ALightGridInTheContextSetsTheAmbientColours) {
  Geometry g;
  build(g);
  LightGrid grid{};
  grid.allocate(2, 1, 1);
  grid.centre = Vector3(10, 0.5f, 0.5f);
  grid.half_size = Vector3(1, 0.5f, 0.5f);
  for (uint32_t f = 0; f < 6; ++f) {
    grid.cell(0, 0, 0).colours[f] = 0xFF000000u;
    grid.cell(1, 0, 0).colours[f] = 0xFF0000FFu;
  }
  ctx_.light_grid = &grid;
  Matrix4 world;
  world.set_identity();
  world.m[3][0] = 10;  // the box's centroid (0.5, 0.5, 0.5) lands in the second cell
  g.render(&ctx_, world, false);
  for (const Vector4& c : ctx_.ambient_colours) {
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.w, 1.0f);
  }
  ctx_.light_grid = nullptr;
  mem_free(grid.cells);
}

// A submesh without a material (no surface in the pack) is skipped instead of drawn.
TEST_F(GeometryRenderTest, SubmeshWithoutMaterialIsNotDrawn) {
  Geometry g;
  build(g);
  g.submeshes[1].material = nullptr;
  g.submeshes[1].uv_scale[0] = 9;
  Matrix4 world;
  world.set_identity();
  g.render(&ctx_, world, true);
  EXPECT_EQ(ctx_.texture_coordinates.x, 1.0f);
}

}  // namespace
