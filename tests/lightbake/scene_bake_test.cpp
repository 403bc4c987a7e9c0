// Scene::load bakes a scene whose environment enables it: its instance copies receive the
// sky light as face lights and vertex colours, and its light grid is filled.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "lightbake/contrast.h"
#include "pack/project.h"
#include "scene/face_light.h"
#include "scene/geometry.h"
#include "scene/scene.h"
#include "scene/scene_load_observer.h"
#include "tests/scene/scene_fixtures.h"

using namespace packwriter;

namespace {

// Bake settings: 16 samples at 64 x 64 from radius 4, one probe at (1, 0.5, 0), and a sky
// of texture-table entry `sky` (0: none).
std::vector<Value> environment(uint32_t sky) {
  return {word(1),          word(16),        word(64),        real(4),         reals({0, 0, 0}),
          real(1),          real(1),         word(1),         word(1),         word(1),
          reals({1.5f, 1, 0.5f}), reals({0.5f, 0.5f, 0.5f}), word(sky)};
}

// One object holding a box of side 1 (one smoothing group per side) on a lit surface.
SceneDesc box_scene(uint32_t environment_index, uint32_t base) {
  SceneDesc s;
  s.environment = environment_index;
  s.objects = {{word(0), word(0), reals({0, 0, 0}), reals({1, 1, 1}), reals({0, 0, 0, 1}), reals({0, 0, 0}),
                reals({1, 1, 1}), reals({0, 0, 0, 1})}};
  MeshDesc m;
  m.owner_index = base + 1;
  m.transform = {reals({0, 0, 0}), reals({0.5f, 0.5f, 0.5f}), reals({0, 0, 0})};
  m.kind = 1;
  m.params = {word(2)};
  m.modifiers = {{11, {real(0.5f)}}};
  m.submeshes = {{word(0), word(8), real(0), real(0), real(1), real(1), reals({0, 0, 0}), reals({0, 0, 0}), word(1)}};
  s.meshes = {m};
  return s;
}

float credited(float light) {
  Vector4 c(light, 0, 0, 0);
  apply_contrast(&c, 1.0f, 0.4f);
  return c.x;
}

}  // namespace

TEST_F(SceneTest, LoadingBakesTheScenesThatAskForIt) {
  ProductionDesc desc;
  desc.render_targets = {{word(8), word(8), word(21), word(75)}};  // texture-table entry 1
  desc.stored_textures = {{1, 1, 4, {255, 0, 0, 255}}};            // entry 2: a red sky
  MaterialDesc lit = plain_material();
  lit.header[9] = word(MATERIAL_FACE_LIGHT);
  desc.materials = {lit};
  desc.surfaces = {{word(0), word(0), word(0), word(1), word(0)}};
  desc.environments = {environment(0), environment(1), environment(2)};
  desc.scenes = {box_scene(0, 0), box_scene(1, 1), box_scene(2, 2)};
  load(desc);
  Project& p = *project_;

  for (uint32_t s = 0; s < 3; ++s) {
    const Scene& scene = p.scenes[s];
    ASSERT_EQ(scene.instance_count, 1u) << s;
    const Geometry& box = scene.instances[0];
    ASSERT_NE(box.face_lights, nullptr);
    // Every face on top sees both 60-degree views; the grid's +Y probe face likewise.
    uint32_t top = 0;
    for (uint32_t f = 0; f < box.face_count; ++f) {
      const FaceLight& l = box.face_lights[f];
      if (l.normal.y < 0.99f) continue;
      ++top;
      // A render target's texture cannot serve as a sky: it is white, like none.
      EXPECT_FLOAT_EQ(l.colour.x, credited(0.125f)) << s;
      EXPECT_FLOAT_EQ(l.colour.y, s == 2 ? 0.0f : credited(0.125f)) << s;
    }
    EXPECT_GT(top, 0u);
    ASSERT_NE(scene.light_grid.cells, nullptr);
    EXPECT_EQ(scene.light_grid.cells[0].colours[2], s == 2 ? 0x1F3F0000u : 0x1F3F3F3Fu) << s;
  }

  // Drawn, the top of the box shows its baked light (31 of 255) as its vertex colour.
  const std::vector<uint32_t> frame = draw(p.scenes[0]);
  size_t lit_pixels = 0;
  for (uint32_t px : frame) lit_pixels += (px & 0xFFFFFF) == 0x1F1F1F;
  EXPECT_GT(lit_pixels, 20u);
}

// A tool times a scene's meshes and its bake apart: each scene marks its meshes, and only
// a baked one its bake, after them.
namespace {
std::vector<std::pair<SceneLoadStage, bool>>& recorded_stages() {
  static std::vector<std::pair<SceneLoadStage, bool>> stages;
  return stages;
}
}  // namespace

TEST_F(SceneTest, LoadingMarksTheMeshesAndTheBakeOfEachScene) {
  ProductionDesc desc;
  MaterialDesc lit = plain_material();
  lit.header[9] = word(MATERIAL_FACE_LIGHT);
  desc.materials = {lit};
  desc.surfaces = {{word(0), word(0), word(0), word(1), word(0)}};
  std::vector<Value> unbaked = environment(0);
  unbaked[0] = word(0);
  desc.environments = {unbaked, environment(0)};
  desc.scenes = {box_scene(0, 0), box_scene(1, 1)};
  recorded_stages().clear();
  set_scene_load_observer([](SceneLoadStage stage, bool starts) { recorded_stages().push_back({stage, starts}); });
  load(desc);
  set_scene_load_observer(nullptr);
  using S = SceneLoadStage;
  const std::vector<std::pair<SceneLoadStage, bool>> expected = {
      {S::Meshes, true}, {S::Meshes, false}, {S::Meshes, true}, {S::Meshes, false}, {S::Bake, true}, {S::Bake, false}};
  EXPECT_EQ(recorded_stages(), expected);
  EXPECT_EQ(project_->scenes[0].instance_count, 0u);
  EXPECT_EQ(project_->scenes[1].instance_count, 1u);
}
