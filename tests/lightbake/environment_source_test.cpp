// The production source's environment line: every field of the bake settings, read back
// by the loader, and a scene baked with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "lightbake/environment.h"
#include "pack/project.h"
#include "render/stored_texture.h"
#include "scene/face_light.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixtures.h"
#include "tools/packwriter/production_source.h"

using namespace packwriter;

namespace {

// The last field of an environment line picks its sky by a one-based texture-table entry, with 0
// for none: the first line names entry 1, the stored green texel, and the second has no sky.
const char* const kSource = R"(
stored_texture 1 1 4 : 0 255 0 255
material flags 4
end
surface 0 0 0 1 0
# enable | samples | resolution | radius | centre | intensity | contrast | grid x y z | grid centre | half size | sky
environment : 1 | 16 | 64 | 4.0 | 0.0 0.25 0.0 | 2.0 | 0.5 | 2 | 1 | 3 | 0.0 1.0 0.0 | 1.0 0.5 1.5 | 1
environment : 0 | 0 | 16 | 1.0 | 0.0 0.0 0.0 | 1.0 | 1.0 | 1 | 1 | 1 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0
scene 0
object : 0 | 0 | 0.0 0.0 0.0 | 1.0 1.0 1.0 | 0.0 0.0 0.0 1.0
mesh 1 1 : 0.0 0.0 0.0 | 0.5 0.5 0.5 | 0.0 0.0 0.0 | 2
submesh : 0 | 8 | 0.0 0.0 | 1.0 1.0 | 0.0 0.0 0.0 | 0.0 0.0 0.0 | 1
)";

}  // namespace

TEST_F(SceneTest, EnvironmentLinesCarryEveryField) {
  load(parse_production(kSource, {}));
  Project& p = *project_;
  ASSERT_EQ(p.environment_count, 2u);
  const Environment& e = p.environments[0];
  EXPECT_EQ(e.enable, 1u);
  EXPECT_EQ(e.samples, 16u);
  EXPECT_EQ(e.resolution, 64u);
  // These floats compare exactly because 4, 0.25, 2, 0.5 and 1.5 all have exact binary forms; a
  // value such as 0.1 would need the f suffix to match.
  EXPECT_EQ(e.radius, 4.0f);
  EXPECT_EQ(e.centre.y, 0.25f);
  EXPECT_EQ(e.intensity, 2.0f);
  EXPECT_EQ(e.contrast, 0.5f);
  // The three counts differ, so a loader that swapped two axes would fail here.
  EXPECT_EQ(e.grid_count[0], 2u);
  EXPECT_EQ(e.grid_count[1], 1u);
  EXPECT_EQ(e.grid_count[2], 3u);
  EXPECT_EQ(e.grid_centre.y, 1.0f);
  EXPECT_EQ(e.grid_half_size.z, 1.5f);
  EXPECT_EQ(e.sky.get(), &p.stored_textures[0].texture);
  EXPECT_EQ(p.environments[1].enable, 0u);
  EXPECT_FALSE(p.environments[1].sky);

  // The scene was baked under the green sky into its grid of 2 x 1 x 3 cells.
  const Scene& scene = p.scenes[0];
  // An unbaked scene keeps no instances, so this must stop the test before instances[0] is read.
  ASSERT_EQ(scene.instance_count, 1u);
  ASSERT_NE(scene.light_grid.cells, nullptr);
  EXPECT_EQ(scene.light_grid.nz, 3u);
  EXPECT_EQ(scene.light_grid.centre.y, 1.0f);
  const FaceLight* lights = scene.instances[0].face_lights;
  // The largest value over the faces is taken because some, such as the underside, gather no
  // light.
  float green = 0, red = 0;
  for (uint32_t f = 0; f < scene.instances[0].face_count; ++f) {
    green = std::max(green, lights[f].colour.y);
    red = std::max(red, lights[f].colour.x);
  }
  // Red is not expected to be zero: at contrast 0.5 even an unlit channel ends at 0.4 - 0.4 * 0.5
  // = 0.2.
  EXPECT_GT(green, red);
}

// Fields are counted between bars, so a vector such as the centre is one field; the line below
// stops after three.
TEST(EnvironmentSource, AnEnvironmentTakesThirteenFields) {
  EXPECT_THROW(parse_production("environment : 1 | 16 | 64\n", {}), std::runtime_error);
}
