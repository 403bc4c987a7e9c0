// Meshes from the curved generators take the sky light like a box beside them: a sphere, a
// torus, a cylinder and a round tube, each on the floor next to a box, baked under a sky.
#include <gtest/gtest.h>

#include <functional>

#include "lightbake/light_baker.h"
#include "modeling/tube.h"
#include "scene/geometry.h"
#include "tests/lightbake/bake_fixture.h"

using bake_test::BakeTest;

namespace {

// Mean red, green and blue of an instance's faces: all of them, those facing up and those
// facing down.
struct Gathered {
  float all = 0, up = 0, down = 0;
};

Gathered gathered(const Geometry& g) {
  Gathered out;
  uint32_t up = 0, down = 0;
  for (uint32_t f = 0; f < g.face_count; ++f) {
    const FaceLight& l = g.face_lights[f];
    const float level = (l.colour.x + l.colour.y + l.colour.z) / 3;
    out.all += level;
    if (l.normal.y > 0.5f) out.up += level, ++up;
    if (l.normal.y < -0.5f) out.down += level, ++down;
  }
  out.all /= float(g.face_count);
  out.up /= float(up ? up : 1);
  out.down /= float(down ? down : 1);
  return out;
}

// A path along z, bowed up and to the side, for a tube lying over the floor.
const Vector3 kTubePath[] = {{0, 0, -1.6f}, {0, 0, -1}, {0.3f, 0.4f, 0}, {0, 0, 1}, {0, 0, 1.6f}};

}  // namespace

TEST_F(BakeTest, CurvedShapesTakeLightLikeABox) {
  struct Case {
    const char* what;
    std::function<void(Geometry&)> build;
    Vector3 scale, at;
  } cases[] = {
      {"sphere", [](Geometry& g) { g.make_sphere(6); }, {0.25f, 0.25f, 0.25f}, {0.3f, 0.25f, 0.3f}},
      {"torus", [](Geometry& g) { g.make_torus(8, 0.3f, 0.8f, 12); }, {0.3f, 0.3f, 0.3f}, {0.3f, 0.1f, 0.3f}},
      {"cylinder", [](Geometry& g) { g.make_cylinder(6, 1, 1, 2); }, {0.2f, 0.25f, 0.2f}, {0.3f, 0, 0.3f}},
      {"round tube", [](Geometry& g) { build_round_tube(&g, 9, 8, kTubePath, 5, 0.4f); }, {0.3f, 0.3f, 0.3f},
       {0.35f, 0.12f, 0.2f}},
  };
  const uint32_t sky_colours[4] = {0xFF9090C0u, 0xFFA0A0D0u, 0xFFB0B0E0u, 0xFFC0C0F0u};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    meshes_.clear();
    instance_count_ = 0;
    add_floor();
    Geometry& box = add([](Geometry& g) { g.make_box(2, 1, 1); }, &lit_,
                        bake_test::placed({0.2f, 0.2f, 0.2f}, {-0.4f, 0.2f, -0.4f}));
    Geometry& shape = add(c.build, &lit_, bake_test::placed(c.scale, c.at));
    Texture sky;
    bake_test::make_sky(sky, 2, sky_colours);
    bake(100, 128, &sky, 3.0f);
    sky.release();
    const Gathered b = gathered(box), s = gathered(shape);
    // Faces bigger than a bake pixel, so nearly every face that looks at the sky shows.
    EXPECT_GT(s.all, 0.6f * b.all) << "mean of all faces, the box's " << b.all;
    EXPECT_GT(s.up, 0.6f * b.up) << "mean of the faces looking up, the box's " << b.up;
    EXPECT_GT(s.up, 2 * s.down) << "faces looking up against those looking down";
  }
}

// A sphere and a torus on a grid, baked from 100 directions under the sky and drawn with
// their vertex colours: both lit from above, darker underneath and where they shade the grid.
TEST_F(BakeTest, BakedSphereAndTorusGolden) {
  add([](Geometry& g) { g.make_grid(8); }, &lit_, bake_test::placed({0.8f, 1, 0.8f}, {0, 0, 0}));
  add([](Geometry& g) { g.make_sphere(6); }, &lit_, bake_test::placed({0.28f, 0.28f, 0.28f}, {-0.3f, 0.28f, 0.25f}));
  add([](Geometry& g) { g.make_torus(8, 0.3f, 0.8f, 12); }, &lit_,
      bake_test::placed({0.3f, 0.3f, 0.3f}, {0.3f, 0.09f, -0.3f}));
  const uint32_t colours[4] = {0xFFFF8020u, 0xFFFFC040u, 0xFF4080FFu, 0xFF80C0FFu};
  Texture sky;
  bake_test::make_sky(sky, 2, colours);
  bake(100, 128, &sky, 3.0f);
  sky.release();
  bake_test::expect_baked_frame(instances_.data(), instance_count_, "baked_sphere_and_torus");
}
